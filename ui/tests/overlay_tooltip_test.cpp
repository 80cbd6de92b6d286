/*
 * Widget tests that follow a tooltip through its timing with simulated mouse moves and pumped
 * time. The fixture centres one 40 x 20 target in an overlay and decides whether the tooltip is up
 * by looking for its message in the tree. Time passes just through the pumps, so the tests can
 * stop 1 ms before a limit and then step onto it. The last test leaves out the overlay and expects
 * showing to be refused.
 */
#include <gtest/gtest.h>

#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/tooltip.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

const Key kTarget = ValueKey("target");

struct TooltipFixture {
  WidgetTester tester;
  GlobalKey tip;

  explicit TooltipFixture(TooltipTriggerMode mode = TooltipTriggerMode::hover) {
    // The builder captures this and reads tip when it runs, so the fixture must stay at the
    // address where it was constructed.
    tester.pumpWidget(Overlay({.initialEntries = {OverlayEntry::create({.builder = [this, mode](BuildContext&) {
      return Center({.child = Tooltip({.key = tip,
                                       .message = "Remove",
                                       .triggerMode = mode,
                                       .waitDuration = 500ms,
                                       .child = SizedBox({.key = kTarget, .width = 40, .height = 20})})});
    }})}}));
  }
  bool shown() { return tester.any(find::text("Remove")); }
  double opacity() { return tester.widget<Opacity>(find::byType<Opacity>()).opacity; }
};

TEST(TooltipTest, ShowsAfterTheWaitTimeBelowTheChildAndHidesAfterTheMouseLeaves) {
  TooltipFixture f;
  f.tester.hoverAt(f.tester.getCenter(find::byKey(kTarget)));
  f.tester.pump(499ms);
  EXPECT_FALSE(f.shown());
  f.tester.pump(1ms);
  ASSERT_TRUE(f.shown());
  // At 500 ms the tooltip is in the tree but still transparent; 150 ms later the fade-in is
  // complete.
  EXPECT_EQ(f.opacity(), 0);
  f.tester.pump(150ms);
  EXPECT_EQ(f.opacity(), 1);
  // Centred under the child's centre, 24 below it.
  Rect tooltip = f.tester.getRect(find::byType<Container>());
  // The target is centred at (400, 300), so a top of 324 is 14 below its lower edge at 310.
  EXPECT_DOUBLE_EQ(tooltip.top, 300 + 24);
  EXPECT_DOUBLE_EQ(tooltip.center().dx, 400);

  f.tester.hoverAt({5, 5});
  // Leaving does not hide at once: the tooltip is still opaque after 99 ms, and the pumps after
  // the 100 ms mark run the fade-out.
  f.tester.pump(99ms);
  EXPECT_EQ(f.opacity(), 1);
  f.tester.pump(1ms);
  f.tester.pumpAndSettle(25ms);
  EXPECT_FALSE(f.shown());
}

TEST(TooltipTest, LeavingOrPressingBeforeTheWaitTimeShowsNothing) {
  TooltipFixture f;
  Offset center = f.tester.getCenter(find::byKey(kTarget));
  f.tester.hoverAt(center);
  f.tester.pump(300ms);
  f.tester.hoverAt({5, 5});
  f.tester.pump(1s);
  EXPECT_FALSE(f.shown());

  f.tester.hoverAt(center);
  f.tester.pump(300ms);
  // The tap cancels the pending wait. The pointer still rests on the target, yet 1 s later nothing
  // is up.
  f.tester.tapAt(center);
  f.tester.pump(1s);
  EXPECT_FALSE(f.shown());
}

TEST(TooltipTest, AManualTooltipShowsOnlyWhenAskedAndThenForTheShowDuration) {
  TooltipFixture f(TooltipTriggerMode::manual);
  f.tester.hoverAt(f.tester.getCenter(find::byKey(kTarget)));
  f.tester.pump(2s);
  EXPECT_FALSE(f.shown());
  f.tester.hoverAt({5, 5});

  auto* state = f.tip.currentState<TooltipState>();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->ensureTooltipVisible());
  // Returns false because the first call has already made it visible.
  EXPECT_FALSE(state->ensureTooltipVisible());
  f.tester.pump();
  EXPECT_TRUE(f.shown());
  // 1499 ms and then 1 ms reach the default show duration of 1500 ms, after which it fades out.
  f.tester.pump(1499ms);
  EXPECT_TRUE(f.shown());
  f.tester.pump(1ms);
  f.tester.pumpAndSettle(25ms);
  EXPECT_FALSE(f.shown());
}

TEST(TooltipTest, WithoutAnOverlayNothingShows) {
  WidgetTester tester;
  GlobalKey tip;
  tester.pumpWidget(Tooltip({.key = tip, .message = "Remove", .child = SizedBox({.width = 40, .height = 20})}));
  EXPECT_FALSE(tip.currentState<TooltipState>()->ensureTooltipVisible());
  tester.pump(2s);
  EXPECT_FALSE(tester.any(find::text("Remove")));
}

}  // namespace
}  // namespace ui
