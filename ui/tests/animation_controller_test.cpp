/*
 * Checks animation controllers and tickers on a virtual clock, so expected values come from plain
 * arithmetic and not from real time. A test starts a run, pumps one frame without a duration to
 * fix the run's starting time, then pumps known amounts and reads back value, status, future and
 * pending frames. Controllers that need frames get them through the Fixture's ticker provider,
 * which is bound to the tester's scheduler. The last three tests cover a controller without a
 * provider and tickers driven directly.
 */
#include <gtest/gtest.h>

#include "ui/animation/animation_controller.h"
#include "ui/testing/widget_tester.h"

namespace ui {
namespace {

using namespace std::chrono_literals;

// A controller on the tester's frames, with its status changes recorded.
struct Fixture {
  // Must stay before vsync, which is initialized from this tester's scheduler; members are
  // destroyed in reverse, so the scheduler also outlives the provider.
  WidgetTester tester;
  SchedulerTickerProvider vsync{tester.binding().scheduler()};
  std::vector<AnimationStatus> statuses;

  // The binding's own first frame comes first, so that each test's frames are its own.
  Fixture() { tester.pump(); }

  // The listener captures this, so the Fixture has to outlive the controller. The tests declare
  // the controller after the Fixture, which destroys it first.
  void record(AnimationController& controller) {
    controller.addStatusListener([this](AnimationStatus s) { statuses.push_back(s); });
  }
};

TEST(AnimationControllerTest, ForwardAndReverseFollowTheVirtualClock) {
  Fixture f;
  AnimationController controller({.duration = 300ms, .reverseDuration = 600ms, .vsync = &f.vsync});
  f.record(controller);
  int notified = 0;
  controller.addListener([&] { ++notified; });

  Future<void> done = controller.forward();
  f.tester.pump();  // the first frame starts the clock
  EXPECT_DOUBLE_EQ(controller.value(), 0);
  f.tester.pump(100ms);
  EXPECT_NEAR(controller.value(), 1.0 / 3, 1e-9);
  EXPECT_EQ(controller.status(), AnimationStatus::forward);
  EXPECT_FALSE(done.isCompleted());
  f.tester.pump(200ms);
  EXPECT_DOUBLE_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
  EXPECT_TRUE(done.isCompleted());
  EXPECT_FALSE(done.hasError());
  EXPECT_FALSE(f.tester.binding().scheduler().hasScheduledFrame());
  // Frames ran at 0, 100 and 300 ms. The first one counts too, although it left the value at 0.
  EXPECT_EQ(notified, 3);

  // Backwards over the reverse duration.
  controller.reverse();
  f.tester.pump();
  // 150 of 600 ms is a quarter of the way down: 1 - 0.25 = 0.75. The other 450 ms end the run at
  // 0.
  f.tester.pump(150ms);
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  f.tester.pump(450ms);
  EXPECT_DOUBLE_EQ(controller.value(), 0);
  EXPECT_EQ(f.statuses, (std::vector{AnimationStatus::forward, AnimationStatus::completed, AnimationStatus::reverse,
                                     AnimationStatus::dismissed}));
}

TEST(AnimationControllerTest, PartialRunsTakeTheirShareOfTheDuration) {
  Fixture f;
  AnimationController controller({.value = 0.5, .duration = 300ms, .vsync = &f.vsync});
  controller.forward();
  f.tester.pump();
  // From 0.5 only half the range is left, so the run takes 150 of the 300 ms; 75 ms is its middle,
  // 0.75.
  f.tester.pump(75ms);
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  f.tester.pump(75ms);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);

  // An explicit duration and curve; the target is clamped to the bounds.
  controller.animateBack(-3, 100ms, Curves::easeIn);
  f.tester.pump();
  f.tester.pump(50ms);
  // Half the time has passed, so the eased share of the distance from 1 to 0 is taken off 1.
  EXPECT_NEAR(controller.value(), 1 - Curves::easeIn.transform(0.5), 1e-9);
  f.tester.pump(50ms);
  EXPECT_DOUBLE_EQ(controller.value(), 0);
  EXPECT_EQ(controller.status(), AnimationStatus::dismissed);

  // Already there: completes at once without a frame.
  Future<void> done = controller.reverse();
  EXPECT_TRUE(done.isCompleted());
  EXPECT_FALSE(f.tester.binding().scheduler().hasScheduledFrame());
}

TEST(AnimationControllerTest, StoppingOrReplacingARunCancelsItsFuture) {
  Fixture f;
  AnimationController controller({.duration = 100ms, .vsync = &f.vsync});
  Future<void> first = controller.forward();
  f.tester.pump();
  f.tester.pump(50ms);
  Future<void> second = controller.reverse();
  f.tester.loop().runUntilIdle();
  // An ASSERT, because rethrow_exception below needs a non-null exception.
  ASSERT_TRUE(first.hasError());
  EXPECT_THROW(std::rethrow_exception(first.error()), TickerCanceled);

  // No frame has run since reverse(), so the value is still the 0.5 reached after 50 of 100 ms.
  // Stopping keeps the direction of the run as the status.
  controller.stop();
  f.tester.loop().runUntilIdle();
  EXPECT_TRUE(second.hasError());
  EXPECT_NEAR(controller.value(), 0.5, 1e-9);
  EXPECT_EQ(controller.status(), AnimationStatus::reverse);

  // 7 is clamped to the upper bound, and landing on that bound makes the status completed.
  controller.setValue(7);
  EXPECT_DOUBLE_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
  controller.reset();
  EXPECT_EQ(controller.status(), AnimationStatus::dismissed);
}

TEST(AnimationControllerTest, RepeatCyclesFromTheLowerBound) {
  Fixture f;
  // A ripple: 0.5 to 1 over 3 s, then from 0.5 again.
  AnimationController controller({.duration = 3s, .lowerBound = 0.5, .upperBound = 1, .vsync = &f.vsync});
  Future<void> repeating = controller.repeat();
  f.tester.pump();
  EXPECT_DOUBLE_EQ(controller.value(), 0.5);
  f.tester.pump(1500ms);
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  // At 2999 of 3000 ms the value is 0.5 + 0.5 * 2999 / 3000, about 0.9998, hence the wider
  // tolerance.
  f.tester.pump(1499ms);
  EXPECT_NEAR(controller.value(), 1, 1e-3);
  // At exactly 3000 ms the cycle has already wrapped, so the lower bound shows and not the upper
  // one.
  f.tester.pump(1ms);
  EXPECT_NEAR(controller.value(), 0.5, 1e-9);
  EXPECT_EQ(controller.status(), AnimationStatus::forward);
  EXPECT_FALSE(repeating.isCompleted());
}

TEST(AnimationControllerTest, RepeatInReverseRunsBackAndForth) {
  Fixture f;
  AnimationController controller({.value = 0.5, .duration = 100ms, .vsync = &f.vsync});
  controller.repeat({.reverse = true});
  f.tester.pump();
  f.tester.pump(25ms);  // started halfway through the climb
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  // The start at 0.5 counts as 50 ms into the climb, so this frame is at 125 ms: 25 ms into the
  // descent. The value is 0.75 as before, and only the status tells the two apart.
  f.tester.pump(50ms);
  EXPECT_NEAR(controller.value(), 0.75, 1e-9);
  EXPECT_EQ(controller.status(), AnimationStatus::reverse);
  // 225 ms in all, which is 25 ms into the next climb.
  f.tester.pump(100ms);
  EXPECT_NEAR(controller.value(), 0.25, 1e-9);
  EXPECT_EQ(controller.status(), AnimationStatus::forward);
}

TEST(AnimationControllerTest, WithoutTickerProviderRunsJumpToTheirEnd) {
  AnimationController controller({.duration = 300ms});
  EXPECT_TRUE(controller.forward().isCompleted());
  EXPECT_DOUBLE_EQ(controller.value(), 1);
  EXPECT_EQ(controller.status(), AnimationStatus::completed);
}

TEST(TickerTest, MutedTickerAsksForNoFramesAndCatchesUpWhenUnmuted) {
  WidgetTester tester;
  tester.pump();
  std::vector<Duration> ticks;
  Ticker ticker(tester.binding().scheduler(), [&](Duration elapsed) { ticks.push_back(elapsed); });
  ticker.start();
  tester.pump();
  tester.pump(16ms);
  ticker.setMuted(true);
  EXPECT_EQ(tester.binding().scheduler().transientCallbackCount(), 0);
  tester.pump(100ms);
  ticker.setMuted(false);
  tester.pump(16ms);
  // Muting hides frames but does not stop the elapsed time: 16 + 100 + 16 = 132. The frame pumped
  // while muted leaves no entry.
  EXPECT_EQ(ticks, (std::vector<Duration>{0ms, 16ms, 132ms}));
}

TEST(TickerTest, ATickerDestroyedByAnotherInTheSameFrameIsNotCalled) {
  WidgetTester tester;
  auto second = std::make_unique<Ticker>(tester.binding().scheduler(), [](Duration) { FAIL(); });
  Ticker first(tester.binding().scheduler(), [&](Duration) { second.reset(); });
  // The start order matters: second must still be waiting for its callback when first destroys it,
  // or its FAIL() would run before the reset.
  first.start();
  second->start();
  tester.pump();
  EXPECT_EQ(second, nullptr);
}

}  // namespace
}  // namespace ui
