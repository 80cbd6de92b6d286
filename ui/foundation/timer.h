#pragma once

#include <memory>

#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"

namespace ui {

// A one-shot or periodic timer on the current event loop.
//
// The handle owns the timer: destroying or reassigning it cancels the timer,
// so an object that keeps its timers as members can never be called back
// after it is gone. For a fire-and-forget delay use EventLoop::post(task,
// delay) or co_await delay(...).
class [[nodiscard]] Timer {
 public:
  Timer() = default;  // an inactive timer
  // Calls `callback` once, `delay` from now (at the next turn when zero).
  Timer(Duration delay, std::function<void()> callback);
  // Calls `callback` every `period` (at least 1 ms). Ticks stay on the grid
  // of the start time: a late tick does not shift the following ones, and
  // ticks missed entirely are skipped (tick() counts them).
  static Timer periodic(Duration period, std::function<void()> callback);

  Timer(Timer&& other) noexcept;
  Timer& operator=(Timer&& other) noexcept;
  ~Timer();

  void cancel();
  // One-shot: until it fired or was cancelled. Periodic: until cancelled.
  bool isActive() const;
  // The number of periods elapsed at the latest tick (one-shot: 1 once fired).
  long tick() const;

 private:
  std::shared_ptr<detail::LoopEntry> entry_;
};

// A future that completes `duration` from now.
Future<void> delay(Duration duration);

}  // namespace ui
