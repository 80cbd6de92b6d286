/*
 * Checks the scrollbar first as plain arithmetic, from scroll metrics to the thumb's length and
 * place, and then as a widget on an 800 × 600 surface. The widget tests share a fixture whose
 * controller drives both the bar and its list, so they can move either side and look at the other.
 * Whether the thumb is drawn somewhere is read from a single pixel of the rendered image.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/scroll_view.h"
#include "ui/widgets/scrollbar.h"
#include "ui/widgets/text.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

TEST(ScrollbarGeometryTest, ThumbFollowsTheMetricsAndIsAbsentWhenNothingScrolls) {
  ScrollMetrics m{.minScrollExtent = 0, .maxScrollExtent = 4400, .pixels = 2200, .viewportDimension = 600};
  // The content is 4400 + 600 = 5000 long, so the thumb is 600 × 600 / 5000 = 72. That leaves 528
  // of track to travel, and halfway through the content it starts at 264.
  auto g = ScrollbarGeometry::of(m, 600, 18);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->thumbLength, 72);
  EXPECT_DOUBLE_EQ(g->thumbStart, 264);
  EXPECT_DOUBLE_EQ(g->scrollPerTrackPixel, 4400.0 / 528);
  // In proportion the thumb would be less than one pixel, so the minimum of 18 passed as the last
  // argument takes over.
  m.maxScrollExtent = 1e6;  // a very long document keeps a thumb one can grab
  EXPECT_EQ(ScrollbarGeometry::of(m, 600, 18)->thumbLength, 18);
  // NaN fails every ordered comparison, so it needs its own case beside zero: a test such as max
  // <= 0 would let it through.
  for (double max : {0.0, std::nan("")}) {
    m.maxScrollExtent = max;
    EXPECT_FALSE(ScrollbarGeometry::of(m, 600, 18)) << max;
  }
}

class ScrollbarTest : public ::testing::Test {
 protected:
  void show(int count = 100, TextDirection direction = TextDirection::ltr, double endMargin = 0) {
    tester.pumpWidget(Directionality(
        {.textDirection = direction,
         .child = Scrollbar({.controller = &controller,
                             .mainAxisEndMargin = endMargin,
                             .thumbColor = Colors::black,
                             .child = ListView({.controller = &controller,
                                                .itemExtent = 50,
                                                .itemCount = count,
                                                .itemBuilder = [](BuildContext&, int i) -> WidgetRef {
                                                  return Text(std::to_string(i));
                                                }})})}));
  }
  bool thumbAt(double y, double x = 796) {
    return tester.renderImage().pixelAt(int(x), int(y)) == Colors::black;
  }
  ScrollController controller;
  // Declared after the controller and so destroyed before it, which means the widgets go while the
  // controller they point to still exists.
  WidgetTester tester;  // 800 x 600
};

// The pointer moves 2 × 52.8 = 105.6, and at 4400 / 528 per track pixel that is 880. The offset
// must be the same after settling: letting go of the thumb starts no fling. The thumb then covers
// 105.6 to 177.6.
TEST_F(ScrollbarTest, DraggingTheThumbScrollsInProportion) {
  show();  // 5000 of content: a thumb of 72 with 528 to travel for 4400
  EXPECT_TRUE(thumbAt(30));
  TestGesture mouse = tester.startGesture({796, 30});
  mouse.moveBy({0, 52.8});
  mouse.moveBy({0, 52.8});
  mouse.up();
  EXPECT_NEAR(controller.offset(), 880, 1e-6);
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_NEAR(controller.offset(), 880, 1e-6);
  EXPECT_FALSE(thumbAt(30));
  EXPECT_TRUE(thumbAt(105.6 + 30));
}

// A page is 0.8 × 600 = 480. At that offset the thumb starts at 57.6, so the press at y = 5 is
// above it and pages back.
TEST_F(ScrollbarTest, PressingTheTrackPagesTowardThePress) {
  show();
  tester.tapAt({796, 500});
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(controller.offset(), 480);
  tester.tapAt({796, 5});
  tester.pumpAndSettle(milliseconds(16));
  EXPECT_EQ(controller.offset(), 0);
}

TEST_F(ScrollbarTest, FollowsMovesMadeWithoutNotifyingAndStaysStillWhenNothingScrolls) {
  show();
  // Moves the position without telling its listeners, so the bar has to read the metrics again
  // when the next frame is drawn.
  controller.position()->correctPixels(2200);
  tester.pump();  // the next frame, whatever asked for it
  EXPECT_TRUE(thumbAt(264 + 30));
  EXPECT_FALSE(thumbAt(30));

  show(5);  // 250 of content in 600: no thumb, and pressing does nothing
  EXPECT_FALSE(thumbAt(30));
  tester.tapAt({796, 30});
  tester.dragFrom({796, 30}, {0, 100});
  EXPECT_EQ(controller.offset(), 0);
}

// The bar lies at the trailing edge, and its end margin stays free: at the
// content's end the thumb stops above it and is dragged from its last pixel.
TEST_F(ScrollbarTest, TheBarRunsAlongTheTrailingEdgeAndLeavesItsEndMarginFree) {
  const struct {
    TextDirection direction;
    double x;
  } cases[] = {{TextDirection::ltr, 796}, {TextDirection::rtl, 4}};
  for (const auto& [direction, x] : cases) {
    SCOPED_TRACE(x);
    // With an end margin of 8 the track is 592 long, so at the content's end the thumb's lower
    // edge is at 592: 590 is on it and 594 is below.
    show(100, direction, 8);
    // The controller is shared by both rounds, and the first one leaves it near the end.
    controller.jumpTo(0);
    tester.pump();
    EXPECT_TRUE(thumbAt(30, x));
    EXPECT_FALSE(thumbAt(30, 800 - x)) << "nothing at the leading edge";
    controller.jumpTo(4400);
    tester.pump();
    EXPECT_TRUE(thumbAt(590, x));
    EXPECT_FALSE(thumbAt(594, x)) << "the end margin is free";
    tester.dragFrom({x, 591}, {0, -100});
    tester.pumpAndSettle(milliseconds(16));
    EXPECT_LT(controller.offset(), 4400) << "the thumb's last pixel drags it";
  }
}

}  // namespace
}  // namespace ui
