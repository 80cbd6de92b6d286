#include "form_blink_clock.h"

#include "guarded.h"

namespace zelk {

FormBlinkClock& FormBlinkClock::instance() {
  static FormBlinkClock clock;
  return clock;
}

FormBlinkClock::~FormBlinkClock() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

FormBlinkClock::Ticks FormBlinkClock::now() const {
  if (manual_) return manualNow_;
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch());
}

FormBlinkClock::Id FormBlinkClock::every(Ticks period, std::function<void()> tick) {
  std::lock_guard lock(mutex_);
  const Id id = ++lastId_;
  timers_[id] = {period, now() + period, std::move(tick)};
  if (!manual_ && !thread_.joinable()) thread_ = std::thread([this] { runRealTime(); });
  changed_.notify_all();
  return id;
}

void FormBlinkClock::cancel(Id id) {
  // Ticks run under the lock, so none of this timer is running now.
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

void FormBlinkClock::useManualTime() {
  std::lock_guard lock(mutex_);
  if (manual_) return;
  manual_ = true;
  // Timers already running go on from the manual clock's start.
  for (auto& [id, timer] : timers_) timer.due = manualNow_ + timer.period;
  changed_.notify_all();
}

void FormBlinkClock::advance(Ticks by) {
  std::unique_lock lock(mutex_);
  if (!manual_) return;
  const Ticks until = manualNow_ + by;
  // Step from due time to due time, so that each tick sees its own time.
  for (;;) {
    Ticks next = until;
    for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
    manualNow_ = next;
    runDue(lock);
    if (next >= until) break;
  }
}

void FormBlinkClock::runDue(std::unique_lock<std::mutex>&) {
  const Ticks current = now();
  for (auto& [id, timer] : timers_) {
    if (timer.due > current) continue;
    // A clock that fell behind (a suspended machine) ticks once, not once
    // for every period it missed.
    timer.due = std::max(timer.due + timer.period, current + Ticks(1));
    runGuarded("a caret tick", timer.tick);
  }
}

void FormBlinkClock::runRealTime() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (manual_ || timers_.empty()) {
      changed_.wait(lock);
      continue;
    }
    Ticks next = Ticks::max();
    for (const auto& [id, timer] : timers_) next = std::min(next, timer.due);
    const auto wakeAt = std::chrono::steady_clock::time_point(next);
    if (changed_.wait_until(lock, wakeAt) == std::cv_status::timeout) runDue(lock);
  }
}

}  // namespace zelk
