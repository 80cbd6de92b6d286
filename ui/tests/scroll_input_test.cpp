/*
 * Sends touch, mouse, wheel and trackpad input to lists and checks how far they scroll, which of
 * two nested lists moves and when scrolling starts and ends. The fixture holds one controller for
 * the list under test and a second for a list around it, and builds trackpad events by hand. Time
 * moves only as the tests advance it, which is what gives a flick its speed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scroll_view.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

class ScrollInputTest : public ::testing::Test {
 protected:
  WidgetRef list(ScrollController& c, int count = 1000) {
    return ListView(
        {.controller = &c,
         .itemExtent = 50,
         .itemCount = count,
         .itemBuilder = [](BuildContext&, int i) -> WidgetRef { return Text(std::to_string(i)); }});
  }
  // Sends one trackpad event at a fixed place. The event carries both the step and the running
  // total, and the total is kept in the fixture and not reset between gestures, so a second
  // gesture starts from where the first one ended.
  void panZoom(PointerEventType type, Offset panDelta = {}, double scale = 1) {
    PointerEvent e;
    e.type = type;
    e.kind = PointerDeviceKind::trackpad;
    e.pointer = 99;
    e.position = {400, 300};
    pan = pan + panDelta;
    e.pan = pan;
    e.panDelta = panDelta;
    e.scale = scale;
    tester.dispatchPointerEvent(e);
  }
  ScrollController controller;
  ScrollController outer;
  Offset pan;
  WidgetTester tester;  // 800 x 600
};

TEST_F(ScrollInputTest, TouchDragsScrollAndFlingsStopWithinTheExtentsButMouseDragsDoNot) {
  tester.pumpWidget(list(controller));
  tester.dragFrom({400, 300}, {0, 200});  // mouse
  EXPECT_EQ(controller.offset(), 0);

  // Part of the 200 may be used up before the drag is recognised, hence a range and not an exact
  // offset. Row 4 starts at 4 × 50 = 200, so its top on screen is 200 less the offset actually
  // reached.
  tester.dragFrom({400, 500}, {0, -200}, PointerDeviceKind::touch);
  double dragged = controller.offset();
  EXPECT_GT(dragged, 150);
  EXPECT_LE(dragged, 200);
  tester.pump();
  EXPECT_EQ(tester.getRect(find::text("4")).top, 200 - dragged);

  // A fast upward flick near the end: the fling stops at the end.
  controller.jumpTo(1000 * 50 - 600 - 300);
  TestGesture finger = tester.startGesture({400, 500}, PointerDeviceKind::touch);
  for (int i = 0; i < 5; ++i) {
    // The clock has to advance between the moves, or the finger would have no measurable speed.
    // Five moves of 30 in 50 ms are about 3000 pixels per second, yet cover at most 150 of the 300
    // left, so the fling has to do the rest.
    tester.loop().advance(milliseconds(10));
    finger.moveBy({0, -30});
  }
  finger.up();
  EXPECT_TRUE(controller.position()->isScrolling());
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(controller.offset(), 1000 * 50 - 600);
  EXPECT_FALSE(controller.position()->isScrolling());
}

TEST_F(ScrollInputTest, WheelStepsGoToTheInnermostScrollableThatCanMove) {
  // The inner list holds 10 × 50 = 500 in an item 400 high, so it can scroll by 100.
  tester.pumpWidget(ListView({.controller = &outer,
                              .itemExtent = 400,
                              .itemCount = 10,
                              .itemBuilder = [&](BuildContext&, int i) -> WidgetRef {
                                return i == 0 ? list(controller, 10) : Text("outer " + std::to_string(i));
                              }}));
  tester.scrollAt({400, 100}, {0, 60});
  EXPECT_EQ(controller.offset(), 60);
  EXPECT_EQ(outer.offset(), 0);
  // From 60 only 40 are left. The unused 60 is dropped and not passed outwards: the outer list
  // stands at exactly 100 after the next step, not at 160.
  tester.scrollAt({400, 100}, {0, 100});  // inner ends at 100
  EXPECT_EQ(controller.offset(), 100);
  tester.scrollAt({400, 100}, {0, 100});
  EXPECT_EQ(outer.offset(), 100);
  tester.scrollAt({400, 100}, {30, 0});  // across the axis: nobody
  EXPECT_EQ(outer.offset(), 100);
}

TEST_F(ScrollInputTest, TouchPadPansScrollOnceTheyTravelAndPinchesDoNot) {
  std::vector<std::string> reports;
  tester.pumpWidget(NotificationListener<ScrollNotification>({
      .onNotification =
          [&](const ScrollNotification& n) {
            if (dynamic_cast<const ScrollStartNotification*>(&n)) reports.push_back("start");
            if (dynamic_cast<const ScrollEndNotification*>(&n)) reports.push_back("end");
            // Returning false lets the notification travel on to listeners further up.
            return false;
          },
      .child = list(controller),
  }));
  panZoom(PointerEventType::panZoomStart);
  // The scale changes a lot while the pan moves by 2 and 3, too little to count as scrolling, so
  // not even a start is reported.
  panZoom(PointerEventType::panZoomUpdate, {0, -2}, 1.3);
  panZoom(PointerEventType::panZoomUpdate, {0, 3}, 1.6);
  panZoom(PointerEventType::panZoomEnd);
  EXPECT_EQ(controller.offset(), 0);
  EXPECT_TRUE(reports.empty());

  panZoom(PointerEventType::panZoomStart);
  // Four steps of 10 give exactly 40: the travel before the pan was recognised is not lost.
  for (int i = 0; i < 4; ++i) panZoom(PointerEventType::panZoomUpdate, {0, -10});
  EXPECT_EQ(controller.offset(), 40);  // fingers up, content up
  EXPECT_EQ(reports, std::vector<std::string>{"start"});
  panZoom(PointerEventType::panZoomEnd);
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(reports, (std::vector<std::string>{"start", "end"}));
}

// Touch, wheel and trackpad all push toward larger offsets, where the 100 rows leave plenty of
// room, so an offset of 0 shows that the physics refused and not that the list had reached an end.
TEST_F(ScrollInputTest, PhysicsThatRefuseTheUserIgnoreEveryInput) {
  tester.pumpWidget(
      ListView({.controller = &controller,
                .physics = std::make_shared<NeverScrollableScrollPhysics>(),
                .itemExtent = 50,
                .itemCount = 100,
                .itemBuilder = [](BuildContext&, int i) -> WidgetRef { return Text(std::to_string(i)); }}));
  tester.dragFrom({400, 500}, {0, -200}, PointerDeviceKind::touch);
  tester.scrollAt({400, 300}, {0, 100});
  panZoom(PointerEventType::panZoomStart);
  panZoom(PointerEventType::panZoomUpdate, {0, -100});
  panZoom(PointerEventType::panZoomEnd);
  EXPECT_EQ(controller.offset(), 0);
}

}  // namespace
}  // namespace ui
