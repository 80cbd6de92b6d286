/*
 * Wraps a shared loop entry in a move-only handle. The callback is put in the entry before the
 * entry goes to the current event loop, and from then on the entry's loop pointer tells whether
 * there is still something to cancel.
 */
#include "ui/foundation/timer.h"

#include "ui/foundation/loop_entry.h"

namespace ui {

Timer::Timer(Duration delay, std::function<void()> callback) : entry_(std::make_shared<detail::LoopEntry>()) {
  entry_->callback = std::move(callback);
  EventLoop::current().startTimer(entry_, delay);
}

Timer Timer::periodic(Duration period, std::function<void()> callback) {
  Timer timer;
  timer.entry_ = std::make_shared<detail::LoopEntry>();
  timer.entry_->callback = std::move(callback);
  timer.entry_->period = std::max(period, Duration(1));
  EventLoop::current().startTimer(timer.entry_, period);
  return timer;
}

Timer::Timer(Timer&& other) noexcept : entry_(std::move(other.entry_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    // The old timer has to be cancelled first; once its entry is replaced, this handle can no
    // longer reach it.
    cancel();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

Timer::~Timer() { cancel(); }

void Timer::cancel() {
  // The entry is null in a default-made or moved-from timer.
  if (entry_ && entry_->loop) entry_->loop->cancel(*entry_);
}

bool Timer::isActive() const { return entry_ && entry_->loop; }

long Timer::tick() const { return entry_ ? entry_->tick : 0; }

Future<void> delay(Duration duration) {
  Completer<void> completer;
  // The task holds its own copy of the completer, as the local one is gone before the delay ends.
  EventLoop::current().post([completer]() mutable { completer.complete(); }, duration);
  return completer.future();
}

}  // namespace ui
