#include "ui/rendering/scheduler.h"

namespace ui {

void FrameScheduler::scheduleFrame() {
  if (scheduled_) return;
  scheduled_ = true;
  if (requester_) requester_();
}

void FrameScheduler::ensureVisualUpdate() {
  if (phase_ == SchedulerPhase::idle || phase_ == SchedulerPhase::postFrameCallbacks) scheduleFrame();
}

int FrameScheduler::scheduleFrameCallback(FrameCallback callback) {
  int id = nextId_++;
  transient_.emplace(id, std::move(callback));
  scheduleFrame();
  return id;
}

void FrameScheduler::cancelFrameCallback(int id) {
  transient_.erase(id);
  // A callback of the running frame that was cancelled by an earlier one
  // (an animation that stopped another) must not run any more.
  if (phase_ == SchedulerPhase::transientCallbacks) cancelledThisFrame_.insert(id);
}

void FrameScheduler::addPersistentFrameCallback(FrameCallback callback) { persistent_.push_back(std::move(callback)); }

void FrameScheduler::addPostFrameCallback(FrameCallback callback) { postFrame_.push_back(std::move(callback)); }

void FrameScheduler::handleFrame(Duration timeStamp) {
  if (phase_ != SchedulerPhase::idle) return;  // a frame never nests in another
  scheduled_ = false;
  timeStamp_ = timeStamp;

  phase_ = SchedulerPhase::transientCallbacks;
  auto transient = std::move(transient_);
  transient_.clear();
  for (auto& [id, callback] : transient) {
    if (!cancelledThisFrame_.count(id)) callback(timeStamp);
  }
  cancelledThisFrame_.clear();

  phase_ = SchedulerPhase::midFrameMicrotasks;
  if (microtasks_) microtasks_();

  phase_ = SchedulerPhase::persistentCallbacks;
  for (size_t i = 0; i < persistent_.size(); ++i) persistent_[i](timeStamp);

  // Callbacks added by these callbacks wait for the next frame.
  phase_ = SchedulerPhase::postFrameCallbacks;
  auto postFrame = std::move(postFrame_);
  postFrame_.clear();
  for (auto& callback : postFrame) callback(timeStamp);

  phase_ = SchedulerPhase::idle;
}

}  // namespace ui
