/*
 * Turns single frame callbacks of the scheduler into a steady run of ticks. While the ticker is
 * active and unmuted, each tick books the next, and callbackId_ holds the pending booking, 0
 * meaning none. A run's future is settled by stopping, restarting or destroying the ticker.
 */
#include "ui/animation/ticker.h"

namespace ui {

Ticker::Ticker(FrameScheduler& scheduler, TickerCallback onTick) : scheduler_(scheduler), onTick_(std::move(onTick)) {}

Ticker::~Ticker() {
  unscheduleTick();
  if (active_) active_->completeError(std::make_exception_ptr(TickerCanceled()));
}

Future<void> Ticker::start() {
  if (active_) stop(true);
  active_.emplace();
  Future<void> done = active_->future();
  startTime_.reset();
  // Started by another animation's tick: this frame is the start.
  if (scheduler_.phase() == SchedulerPhase::transientCallbacks ||
      scheduler_.phase() == SchedulerPhase::midFrameMicrotasks) {
    startTime_ = scheduler_.currentFrameTimeStamp();
  }
  if (!muted_) scheduleTick();
  return done;
}

void Ticker::stop(bool canceled) {
  if (!active_) return;
  unscheduleTick();
  startTime_.reset();
  // Moved out first, so the ticker is already idle when the completion reaches whoever waits.
  Completer<void> run = std::move(*active_);
  active_.reset();
  if (canceled) run.completeError(std::make_exception_ptr(TickerCanceled()));
  else run.complete();
}

void Ticker::setMuted(bool muted) {
  if (muted == muted_) return;
  muted_ = muted;
  if (muted) unscheduleTick();
  else if (active_) scheduleTick();
}

void Ticker::scheduleTick() {
  if (callbackId_) return;
  callbackId_ = scheduler_.scheduleFrameCallback([this](Duration timeStamp) { tick(timeStamp); });
}

void Ticker::unscheduleTick() {
  if (!callbackId_) return;
  scheduler_.cancelFrameCallback(callbackId_);
  callbackId_ = 0;
}

void Ticker::tick(Duration timeStamp) {
  // This booking is spent; left set, it would make scheduleTick() return early and end the run.
  callbackId_ = 0;
  // Frames at 100 ms and 116 ms give 0 and 16 ms elapsed, unless start() already took a frame's
  // time.
  if (!startTime_) startTime_ = timeStamp;
  Duration elapsed = timeStamp - *startTime_;
  std::weak_ptr<const bool> alive = alive_;
  onTick_(elapsed);
  // The callback may have stopped, muted, restarted or even destroyed the ticker.
  if (alive.expired()) return;
  if (isTicking()) scheduleTick();
}

}  // namespace ui
