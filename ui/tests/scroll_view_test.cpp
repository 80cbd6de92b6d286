/*
 * Pumps small scrolling trees into a WidgetTester, moves them through a ScrollController or
 * directly through its position, and checks which rows exist, where they were laid out and which
 * notifications came out. The expected numbers follow from a view 600 high and fixed row heights.
 * Tree builders are lambdas that capture locals by reference, so a test changes a local and pumps
 * the tree again to bring the new value in. A jump changes the offset at once, but the tests pump
 * before they look at its effect on the tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/rendering/viewport_reveal.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scroll_view.h"

namespace ui {
namespace {

// A row whose state survives only while it is built; it asks to be kept
// alive when told.
class Row2 : public StatefulWidget {
 public:
  // The index doubles as the key, by which the tests find a row and its state again after a
  // scroll.
  Row2(int index, bool keepAlive) : StatefulWidget(ValueKey(index)), index(index), keepAlive(keepAlive) {}
  std::unique_ptr<StateBase> createState() const override;
  int index;
  bool keepAlive;
};

class Row2State : public State<Row2> {
 public:
  WidgetRef build(BuildContext&) override {
    // The request is read from the widget on each build, so a rebuild with false withdraws it.
    return KeepAlive({.keepAlive = widget().keepAlive, .child = SizedBox({.height = 100})});
  }
  // Set from outside by a test. A newly created state has it empty, which tells a surviving state
  // from a rebuilt one.
  std::string mark;
};

std::unique_ptr<StateBase> Row2::createState() const { return std::make_unique<Row2State>(); }

TEST(ScrollViewTest, ListChildrenAreKeptAliveOffScreenOnlyWhileTheyAsk) {
  ScrollController controller;
  WidgetTester tester;
  bool keepFirst = true;
  auto list = [&] {
    return ListView(
        {.controller = &controller,
         .cacheExtent = 0,
         .itemCount = 100,
         .itemBuilder = [&](BuildContext&, int i) -> WidgetRef { return Row2(i, i == 0 && keepFirst); }});
  };
  tester.pumpWidget(list());
  tester.state<Row2State>(find::byKey(ValueKey(0))).mark = "first";
  tester.state<Row2State>(find::byKey(ValueKey(1))).mark = "second";
  // At 5000 the view covers rows 50 to 55 and the zero cache extent asks for nothing around them,
  // so row 0 is there only because it asked to be kept.
  controller.jumpTo(5000);
  tester.pump();
  EXPECT_TRUE(tester.any(find::byKey(ValueKey(0))));
  EXPECT_FALSE(tester.any(find::byKey(ValueKey(1))));

  controller.jumpTo(0);
  tester.pump();
  EXPECT_EQ(tester.state<Row2State>(find::byKey(ValueKey(0))).mark, "first");
  // Row 1 exists again, but with a fresh state, while row 0 came back with its own.
  EXPECT_EQ(tester.state<Row2State>(find::byKey(ValueKey(1))).mark, "");

  controller.jumpTo(5000);
  tester.pump();
  keepFirst = false;
  tester.pumpWidget(list());  // the row lets go while off screen
  EXPECT_FALSE(tester.any(find::byKey(ValueKey(0))));
}

TEST(ScrollViewTest, SingleChildScrollViewMovesItsChildByRepaintingOnly) {
  ScrollController controller;
  WidgetTester tester;
  Widgets boxes;
  for (int i = 0; i < 20; ++i) boxes.push_back(SizedBox({.key = ValueKey(i), .height = 100}));
  tester.pumpWidget(SingleChildScrollView({.controller = &controller, .child = Column({.children = boxes})}));
  // Twenty boxes of 100 make 2000, less the 600 that are visible at once.
  EXPECT_EQ(controller.position()->maxScrollExtent(), 2000 - 600);
  // Counted after the first layout and compared after the jump, so a single extra layout caused by
  // scrolling would fail the test.
  int layouts = tester.binding().pipelineOwner().stats().layouts;
  controller.jumpTo(550);
  tester.pump();
  EXPECT_EQ(tester.binding().pipelineOwner().stats().layouts, layouts);
  // Box 6 starts at 600 in the content, and 600 - 550 = 50. The rectangle follows the scroll even
  // though nothing was laid out again.
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(6))).top, 50);
}

// An owner that lays out its own content and sets the metrics by hand, as a
// view mirroring an offset kept elsewhere does.
TEST(ScrollViewTest, HandSetMetricsAndReportsThatCanBeConsumed) {
  ScrollController controller({.initialScrollOffset = 40});
  WidgetTester tester;
  std::vector<std::string> outer, inner;
  double contentHeight = 3000;
  auto view = [&] {
    return NotificationListener<ScrollNotification>({
        .onNotification =
            [&](const ScrollNotification&) {
              outer.push_back("outer");
              return false;
            },
        .child = NotificationListener<ScrollNotification>({
            .onNotification =
                [&](const ScrollNotification& n) {
                  bool ends = dynamic_cast<const ScrollEndNotification*>(&n);
                  inner.push_back(ends ? "end" : "other");
                  return !ends;  // everything but the end stops here
                },
            .child = Scrollable({
                .controller = &controller,
                .viewportBuilder = [&](BuildContext&, const std::shared_ptr<ScrollPosition>&) -> WidgetRef {
                  return LayoutBuilder({.builder = [&](BuildContext&, const BoxConstraints& c) -> WidgetRef {
                    // This builder runs inside the Scrollable, when the position is already
                    // attached, so a single pump is enough to set the metrics.
                    for (ScrollPosition* p : controller.positions()) {
                      p->applyViewportDimension(c.maxHeight);
                      double max = contentHeight - c.maxHeight;
                      // Comparing NaN with 0 is false, so an unknown height passes through as it
                      // is, while content shorter than the view gives 0 instead of a negative end.
                      p->applyContentDimensions(0, max < 0 ? 0 : max);  // NaN stays NaN
                    }
                    return SizedBox::expand();
                  }});
                },
            }),
        }),
    });
  };
  tester.pumpWidget(view());
  // The reference is used across the second pumpWidget, which relies on the unchanged controller
  // keeping the same position.
  ScrollPosition& position = *controller.position();
  EXPECT_EQ(position.pixels(), 40);
  EXPECT_EQ(position.maxScrollExtent(), 2400);
  position.pointerScroll(100);
  EXPECT_EQ(position.pixels(), 140);
  // One pointer scroll reports a start, an update and an end. The inner listener consumes the
  // first two, so the outer one hears only the end.
  EXPECT_EQ(inner, (std::vector<std::string>{"other", "other", "end"}));
  EXPECT_EQ(outer, std::vector<std::string>{"outer"});

  // The builder reads this at the next layout, hence the pump before the position is moved again.
  contentHeight = std::nan("");
  tester.pumpWidget(view());
  position.pointerScroll(100);
  position.goBallistic(3000);
  // The fling has no known end to stop at here and must still run out, leaving a finite offset.
  tester.pumpAndSettle(std::chrono::milliseconds(16));
  EXPECT_TRUE(std::isfinite(position.pixels()));
  EXPECT_TRUE(std::isnan(position.maxScrollExtent()));
}

TEST(ScrollViewTest, ANewControllerStartsANewPosition) {
  ScrollController first, second({.initialScrollOffset = 100});
  WidgetTester tester;
  auto list = [&](ScrollController* c) {
    return ListView(
        {.controller = c,
         .itemExtent = 50,
         .itemCount = 100,
         .itemBuilder = [](BuildContext&, int i) -> WidgetRef { return Text(std::to_string(i)); }});
  };
  tester.pumpWidget(list(&first));
  first.jumpTo(500);
  tester.pump();
  tester.pumpWidget(list(&second));
  EXPECT_FALSE(first.hasClients());
  // The new position starts from its own controller's initial offset, not from the 500 the old one
  // had reached. With rows of 50, an offset of 100 puts row 2 at the top.
  EXPECT_EQ(second.offset(), 100);
  EXPECT_EQ(tester.getRect(find::text("2")).top, 0);
  tester.pumpWidget(list(nullptr));
  EXPECT_FALSE(second.hasClients());

  auto shortLived = std::make_unique<ScrollController>();
  tester.pumpWidget(list(shortLived.get()));
  // The position is read after its controller is destroyed, so it has to be kept alive by the list
  // and not by the controller.
  ScrollPosition* position = shortLived->position();
  shortLived.reset();  // gone before its list: the list lets go of it
  EXPECT_EQ(position->controller(), nullptr);
  // Taking the list down must also work with its controller already gone.
  tester.pumpWidget(Text("elsewhere"));
}

// Content that shrinks while the program or a fling moves the list must not
// leave it resting past its new end, showing nothing.
TEST(ScrollViewTest, ContentThatShrinksDuringAMotionLeavesTheListWithinItsNewEnd) {
  enum class Motion { animation, fling };
  for (Motion motion : {Motion::animation, Motion::fling}) {
    WidgetTester tester;  // 600 high: 20 rows of 50 end at 400
    ScrollController controller;
    auto list = [&](int count) {
      return ListView({.controller = &controller,
                       .itemExtent = 50,
                       .itemCount = count,
                       .itemBuilder = [](BuildContext&, int i) -> WidgetRef { return Text(std::to_string(i)); }});
    };
    tester.pumpWidget(list(100));
    // Already complete, so the check at the end holds for the fling too, which has no future of
    // its own.
    Future<void> animation = Future<void>::fromValue();
    if (motion == Motion::animation) {
      animation = controller.animateTo(1800, std::chrono::milliseconds(200));
    } else {
      // Starts beyond the later end of 400, so the fling is past it from its first frame.
      controller.jumpTo(600);
      controller.position()->goBallistic(4000);
    }
    // These frames take 128 of the animation's 200 ms, so the motion is still running when the
    // rows are cut. The assertion below makes sure it has already passed 400.
    for (int i = 0; i < 8; ++i) tester.pump(std::chrono::milliseconds(16));
    ASSERT_GT(controller.offset(), 400);
    tester.pumpWidget(list(20));
    tester.pumpAndSettle(std::chrono::milliseconds(16));
    EXPECT_EQ(controller.offset(), 400);
    EXPECT_FALSE(controller.position()->isScrolling());
    EXPECT_TRUE(animation.isCompleted());
    // Row 19 starts at 950, and 950 - 400 = 550: the last row sits flush with the bottom of the
    // view.
    EXPECT_EQ(tester.getRect(find::text("19")).top, 550);
  }
}

// What scrolling a row into view needs: the offsets that put it at either
// edge, wherever the viewport is scrolled now.
TEST(ScrollViewTest, OffsetsToRevealARowAtEitherEdge) {
  ScrollController controller, single;
  WidgetTester tester;
  tester.pumpWidget(
      Column({.children = {SizedBox({.height = 100, .child = Text("header")}),
                           Expanded({.child = ListView({.controller = &controller,
                                                        .itemExtent = 50,
                                                        .itemCount = 100,
                                                        .itemBuilder = [](BuildContext&, int i) -> WidgetRef {
                                                          return Text(std::to_string(i));
                                                        }})})}}));
  controller.jumpTo(1000);
  tester.pump();
  RenderBox& row = tester.renderBox(find::text("25"));
  // Row 25 starts at 25 * 50 = 1250. The current offset of 1000 must not enter the result.
  EXPECT_EQ(getOffsetToReveal(row, 0), 1250);
  // The header takes 100 of the 600, leaving the list 500, so the row's bottom edge meets the
  // view's at 800.
  EXPECT_EQ(getOffsetToReveal(row, 1), 1250 - (500 - 50));
  // The header lies outside the list's viewport, so there is no offset to give.
  EXPECT_FALSE(getOffsetToReveal(tester.renderBox(find::text("header")), 0));

  tester.pumpWidget(SingleChildScrollView(
      {.controller = &single, .child = Column({.children = {SizedBox({.height = 700}), Text("end")}})}));
  EXPECT_EQ(getOffsetToReveal(tester.renderBox(find::text("end")), 1),
            700 + tester.getSize(find::text("end")).height - 600);
}

}  // namespace
}  // namespace ui
