#include "trace/usage_tracker.h"

#include <memory>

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
  auto segment = std::chrono::floor<std::chrono::seconds>(clock_() - *segmentStart_);
  // A very long segment is most likely a system sleep in the foreground.
  if (segment >= kShortestSegment && segment < kLongestSegment) seconds_ += segment.count();
  segmentStart_.reset();
}

void UsageTracker::flush(bool force) {
  if (segmentStart_) {
    accumulate();
    segmentStart_ = clock_();
  }
  if (seconds_ < 1 || (seconds_ < kLeastSecondsSent && !force)) return;
  send_(TelemetryEvent::usageTime, seconds_);
  seconds_ = 0;
}

}  // namespace folivra
