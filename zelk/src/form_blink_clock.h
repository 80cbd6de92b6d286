#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zelk {

// Repeating ticks for the caret of focused text fields. In real time one
// thread of its own waits for the next tick; tests switch it to manual
// time, where only advance() moves it, so that no test sleeps.
class FormBlinkClock {
 public:
  using Ticks = std::chrono::milliseconds;
  using Id = uint64_t;

  static FormBlinkClock& instance();
  ~FormBlinkClock();

  // Runs `tick` every `period` from now until cancel(). `tick` runs on the
  // clock's thread (or the thread calling advance()) while the clock is
  // locked: it must only hand work over, and never call the clock.
  Id every(Ticks period, std::function<void()> tick);
  // No tick of `id` runs after this returns.
  void cancel(Id id);

  // Tests: from now on time moves only through advance().
  void useManualTime();
  // Manual time: moves the clock on, running every tick that falls due,
  // in time order.
  void advance(Ticks by);

 private:
  FormBlinkClock() = default;
  struct Timer {
    Ticks period;
    Ticks due;
    std::function<void()> tick;
  };
  Ticks now() const;
  void runDue(std::unique_lock<std::mutex>& lock);
  void runRealTime();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<Id, Timer> timers_;
  Id lastId_ = 0;
  bool manual_ = false;
  Ticks manualNow_{0};
  bool stopping_ = false;
  std::thread thread_;  // started with the first timer in real time
};

}  // namespace zelk
