#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/reorderable_list.h"
#include "ui/widgets/scroll_controller.h"

namespace ui {
namespace {

class ReorderTest : public ::testing::Test {
 protected:
  void show(ScrollController* controller = nullptr) {
    tester.pumpWidget(ReorderableListView(
        {.controller = controller,
         .itemCount = int(names.size()),
         .itemBuilder = [this](BuildContext&, int i) -> WidgetRef {
           return SizedBox(
               {.key = ValueKey(names[i]), .height = i == 1 ? 80.0 : 50.0, .child = Text(names[i])});
         },
         .onReorder =
             [this](int from, int to) {
               moves.push_back({from, to});
               std::string moved = names[from];
               names.erase(names.begin() + from);
               names.insert(names.begin() + (to > from ? to - 1 : to), moved);
             }}));
  }
  std::vector<std::string> names{"a", "b", "c", "d", "e"};
  std::vector<std::pair<int, int>> moves;
  WidgetTester tester;
};

TEST_F(ReorderTest, DraggedRowsMakeRoomAndReportOldAndNewIndexes) {
  show();  // a: 0-50, b: 50-130, c: 130-180, d: 180-230, e: 230-280
  TestGesture mouse = tester.startGesture({100, 25});
  mouse.moveBy({0, 10});
  mouse.moveBy({0, 100});  // a's middle at 135: past b's (90), not c's (155)
  tester.pump();
  EXPECT_EQ(tester.getRect(find::text("b")).top, 0);  // b made room
  EXPECT_EQ(tester.getRect(find::text("c")).top, 130);
  mouse.up();
  tester.pump();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], (std::pair<int, int>{0, 2}));  // counted before a was taken out
  show();
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "d", "e"}));
  EXPECT_EQ(tester.getRect(find::text("a")).top, 50);  // heights go by index here

  TestGesture up = tester.startGesture({100, 255});  // e, upward past d and c
  up.moveBy({0, -10});
  up.moveBy({0, -100});
  up.up();
  show();
  EXPECT_EQ(moves.back(), (std::pair<int, int>{4, 2}));
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "e", "c", "d"}));
}

TEST_F(ReorderTest, ASmallMoveOrATouchDragChangesNothing) {
  show();
  tester.dragFrom({100, 25}, {0, 20});
  tester.dragFrom({100, 25}, {0, 200},
                  PointerDeviceKind::touch);  // touch scrolls (there is nothing to scroll)
  tester.pump();
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(tester.getRect(find::text("a")).top, 0);
}

// The dragged row can leave the list while the mouse still holds it (the
// list scrolled it out of its cache); its drag ends there as if released.
TEST_F(ReorderTest, ADragWhoseRowLeavesTheListEndsWhereItWas) {
  for (int i = 0; i < 40; ++i) names.push_back("row " + std::to_string(i));
  ScrollController controller;
  show(&controller);
  TestGesture mouse = tester.startGesture({100, 25});
  mouse.moveBy({0, 10});
  mouse.moveBy({0, 100});  // a past b, as above
  tester.pump();
  controller.jumpTo(1500);
  tester.pump();
  ASSERT_FALSE(tester.any(find::text("a")));
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{0, 2}}));
  mouse.up();
  controller.jumpTo(0);
  show(&controller);
  EXPECT_EQ(moves.size(), 1u);
  EXPECT_EQ(tester.getRect(find::text("b")).top, 0);  // nothing is left shifted
  EXPECT_EQ(tester.getRect(find::text("a")).top, 50);
  EXPECT_EQ(tester.getRect(find::text("c")).top, 130);
}

}  // namespace
}  // namespace ui
