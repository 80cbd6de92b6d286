#include "trace/usage_tracker.h"

#include <gtest/gtest.h>

#include "base/src/datetime.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using State = AppLifecycleState;

class UsageTrackerTest : public ::testing::Test {
 protected:
  // The usage times sent so far.
  std::vector<std::int64_t> usage() const {
    std::vector<std::int64_t> values;
    for (const auto& [event, value] : sent) {
      if (event == TelemetryEvent::usageTime) values.push_back(value.value_or(-1));
    }
    return values;
  }

  std::int64_t countedOrSent() const {
    std::int64_t total = tracker.seconds();
    for (std::int64_t value : usage()) total += value;
    return total;
  }

  // `duration` in the foreground, then in the background.
  void foreground(ui::Duration duration, State leaving = State::inactive) {
    tracker.didChangeAppLifecycleState(State::resumed);
    loop.advance(duration);
    tracker.didChangeAppLifecycleState(leaving);
  }

  ui::VirtualEventLoop loop;
  std::vector<std::pair<TelemetryEvent, std::optional<std::int64_t>>> sent;
  // The wall clock at the loop's start.
  std::chrono::system_clock::time_point clockBase;
  UsageTracker tracker{
      [this](TelemetryEvent event, std::optional<std::int64_t> value) { sent.emplace_back(event, value); },
      [this] { return clockBase + loop.now(); }};
};

TEST_F(UsageTrackerTest, StartsOnceWithALaunchEvent) {
  tracker.start();
  tracker.start();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, TelemetryEvent::appLaunched);
  EXPECT_FALSE(sent[0].second);
}

// Without start there is no periodic flush, which would cut a long segment
// into counted pieces.
TEST_F(UsageTrackerTest, OnlySegmentsOfFiveSecondsOrMoreAreCounted) {
  struct Case {
    ui::Duration segment;
    std::int64_t counted;
  };
  for (const Case& c : {Case{4s, 0}, Case{4999ms, 0}, Case{5s, 5}, Case{5999ms, 5}, Case{24h - 1s, 86399}}) {
    std::int64_t before = countedOrSent();
    foreground(c.segment);
    EXPECT_EQ(countedOrSent() - before, c.counted) << c.segment.count();
  }
  EXPECT_EQ(usage(), std::vector<std::int64_t>{86409}) << "the first ten seconds waited for a minute";
}

// A segment of a day or more (without the periodic flush, or across a
// system sleep) counts the parts of its first and last day; the whole days
// between, most likely a sleep, do not count.
TEST_F(UsageTrackerTest, ALongSegmentCountsDayByDayWithoutTheWholeDays) {
  clockBase = startOfNextLocalDay(clockBase);  // a January midnight: every day has 24 hours
  struct Case {
    ui::Duration from;  // after the previous segment ended
    ui::Duration segment;
    std::int64_t counted;
  };
  for (const Case& c : {Case{12h, 24h, 86400},       // noon to noon
                        Case{0h, 49h, 90000},        // noon, a whole day, then to one o'clock
                        Case{11h, 24h, 0},           // midnight to midnight
                        Case{24h - 2s, 7s, 7}}) {    // over midnight, nothing lost at the split
    loop.advance(c.from);
    std::int64_t before = countedOrSent();
    foreground(c.segment);
    EXPECT_EQ(countedOrSent() - before, c.counted) << c.segment.count();
  }
}

TEST_F(UsageTrackerTest, SecondsBelowAMinuteWaitForTheNextFlush) {
  tracker.start();
  loop.advance(40s);
  tracker.didChangeAppLifecycleState(State::inactive);
  EXPECT_TRUE(usage().empty());
  EXPECT_EQ(tracker.seconds(), 40);
  foreground(30s);
  EXPECT_EQ(usage(), std::vector<std::int64_t>{70});
  EXPECT_EQ(tracker.seconds(), 0);
}

TEST_F(UsageTrackerTest, ThePeriodicFlushCountsTheRunningSegmentAndGoesOn) {
  tracker.start();
  loop.advance(UsageTracker::kFlushPeriod);
  EXPECT_EQ(usage(), std::vector<std::int64_t>{300});
  loop.advance(100s);
  tracker.didChangeAppLifecycleState(State::inactive);
  loop.advance(UsageTracker::kFlushPeriod);
  EXPECT_EQ(usage(), (std::vector<std::int64_t>{300, 100}));
}

TEST_F(UsageTrackerTest, LeavingTheProcessSendsWhateverIsCounted) {
  tracker.start();
  loop.advance(30s);
  tracker.didChangeAppLifecycleState(State::detached);
  EXPECT_EQ(usage(), std::vector<std::int64_t>{30});

  foreground(12s);
  tracker.didChangeAppLifecycleState(State::resumed);
  loop.advance(3s);  // too short to count
  tracker.stop();
  EXPECT_EQ(usage(), (std::vector<std::int64_t>{30, 12}));
  EXPECT_EQ(loop.pendingTaskCount(), 0u) << "the periodic flush stops";
  tracker.stop();
  EXPECT_EQ(usage().size(), 2u);
}

}  // namespace
}  // namespace folivra
