/*
 * Turns life-cycle changes into seconds of foreground use and sends them in batches. A segment
 * runs while segmentStart_ is set; accumulate closes it and adds its length to seconds_, and flush
 * decides whether the sum goes out. The periodic timer, stop and a move out of the foreground all
 * lead to flush. Events leave through send_, which is Telemetry unless a function was given.
 */
#include "trace/usage_tracker.h"

#include <memory>

#include "base/src/datetime.h"

#include "trace/telemetry.h"

namespace folivra {

namespace {

std::unique_ptr<UsageTracker>& theTracker() {
  static std::unique_ptr<UsageTracker> tracker;
  return tracker;
}

UsageTracker::SendEvent& sendForTesting() {
  static UsageTracker::SendEvent send;
  return send;
}

void sendToTelemetry(TelemetryEvent event, std::optional<std::int64_t> value) {
  Telemetry::instance().send(event, std::nullopt, std::nullopt, value);
}

}  // namespace

UsageTracker& UsageTracker::instance() {
  auto& tracker = theTracker();
  if (!tracker) tracker = std::make_unique<UsageTracker>(sendForTesting());
  return *tracker;
}

void UsageTracker::resetForTesting(SendEvent send) {
  theTracker().reset();
  sendForTesting() = std::move(send);
}

UsageTracker::UsageTracker(SendEvent send, WallClock clock)
    : send_(send ? std::move(send) : SendEvent(sendToTelemetry)), clock_(std::move(clock)) {}

void UsageTracker::start() {
  if (started_) return;
  started_ = true;
  segmentStart_ = clock_();
  send_(TelemetryEvent::appLaunched, std::nullopt);
  timer_ = ui::Timer::periodic(kFlushPeriod, [this] { flush(); });
}

void UsageTracker::stop() {
  if (!started_) return;
  started_ = false;
  timer_.cancel();
  // Closing the segment first leaves segmentStart_ empty, so flush does not open a new one.
  accumulate();
  flush(true);
}

void UsageTracker::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state == AppLifecycleState::resumed) {
    if (!segmentStart_) segmentStart_ = clock_();
    return;
  }
  accumulate();
  flush(state == AppLifecycleState::detached);
}

void UsageTracker::accumulate() {
  if (!segmentStart_) return;
  const auto end = clock_();
  const auto start = *segmentStart_;
  segmentStart_.reset();
  auto counted = end - start;
  if (std::chrono::floor<std::chrono::seconds>(counted) < kShortestSegment) return;
  // A segment counts day by day: the parts of its first and last day count,
  // while each whole local day within it, most likely a system sleep in the
  // foreground, does not. `day` starts at the first midnight not before the start.
  auto day = startOfNextLocalDay(start - std::chrono::seconds(1));
  if (day < start) day = startOfNextLocalDay(start);
  // With no clock change, 22:00 on day 1 to 01:00 on day 3 is 27 hours; day 2 lies wholly inside,
  // so 24 come off and 3 count.
  for (;;) {
    auto next = startOfNextLocalDay(day);
    if (next > end) break;
    counted -= next - day;
    day = next;
  }
  seconds_ += std::chrono::floor<std::chrono::seconds>(counted).count();
}

void UsageTracker::flush(bool force) {
  if (segmentStart_) {
    accumulate();
    segmentStart_ = clock_();
  }
  // An unforced 40 seconds stays in the sum for a later flush; when forced, one second is enough.
  if (seconds_ < 1 || (seconds_ < kLeastSecondsSent && !force)) return;
  send_(TelemetryEvent::usageTime, seconds_);
  seconds_ = 0;
}

}  // namespace folivra
