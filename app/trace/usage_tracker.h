#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "trace/telemetry_event.h"
#include "trace/wall_clock.h"
#include "ui/foundation/timer.h"

namespace folivra {

// Where the application stands in the system's life cycle; only resumed is
// in the foreground.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Measures how long the application is in the foreground and sends it as
// usage-time events: segments shorter than 5 seconds are not counted, longer
// ones count without the whole local days they span (most likely a system
// sleep), counts wait until they reach a minute (flushed every 5 minutes),
// and leaving the process sends whatever is counted. The root screen starts
// and stops it and hands it the life-cycle changes. One for the process;
// loop thread only.
class UsageTracker {
 public:
  static constexpr std::chrono::seconds kFlushPeriod{300};
  static constexpr std::chrono::seconds kShortestSegment{5};
  static constexpr std::int64_t kLeastSecondsSent = 60;

  using SendEvent = std::function<void(TelemetryEvent event, std::optional<std::int64_t> value)>;

  static UsageTracker& instance();
  // The next instance() is made afresh, sending through `send` when given.
  static void resetForTesting(SendEvent send = {});

  // By default events go to Telemetry and time is the system's.
  explicit UsageTracker(SendEvent send = {}, WallClock clock = systemWallClock());

  // Once: the foreground begins now, "app_launched" is sent, the periodic
  // flush starts.
  void start();
  // Counts the running segment and sends all that is counted.
  void stop();
  void didChangeAppLifecycleState(AppLifecycleState state);

  bool isStarted() const { return started_; }
  // Counted and not yet sent.
  std::int64_t seconds() const { return seconds_; }

 private:
  void accumulate();
  void flush(bool force = false);

  SendEvent send_;
  WallClock clock_;
  bool started_ = false;
  std::optional<std::chrono::system_clock::time_point> segmentStart_;
  std::int64_t seconds_ = 0;
  ui::Timer timer_;
};

}  // namespace folivra
