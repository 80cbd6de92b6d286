/*
 * Turns the moves of tracked pointers into drag callbacks, with a velocity at the end. A first
 * pointer takes the recognizer from ready to possible, where movement is summed until it passes
 * the slop and the drag claims the arena. acceptGesture then reports the start, and later moves go
 * out as updates. When the last pointer is let go, the state decides between onCancel and onEnd.
 */
#include "ui/gestures/drag.h"

#include <algorithm>
#include <cmath>

namespace ui {

// --- VelocityTracker ---

void VelocityTracker::addPosition(Duration time, Offset position) {
  // A ring: once full, each new sample overwrites the oldest.
  samples_[next_] = {time, position};
  next_ = (next_ + 1) % kCapacity;
  if (count_ < kCapacity) ++count_;
}

Offset VelocityTracker::velocity(Duration releaseTime) const {
  // The movement over the last 100 ms before the release, as if the pointer
  // had stayed at its last position from its last sample to the release.
  constexpr Duration kHorizon = std::chrono::milliseconds(100);
  const Sample* newest = nullptr;
  const Sample* oldest = nullptr;
  for (int i = 1; i <= count_; ++i) {
    // Walks back from the newest sample. Adding kCapacity keeps the index from going negative:
    // with next_ at 0, the first step reads the last slot.
    const Sample& s = samples_[(next_ + kCapacity - i) % kCapacity];
    if (releaseTime - s.time > kHorizon) break;
    if (!newest) newest = &s;
    oldest = &s;
  }
  // Fewer than two recent samples give no velocity, so a pointer that rested for over 100 ms does
  // not fling.
  if (!newest || newest == oldest) return {};
  // For samples at 100, 180 and 240 ms and a release at 250 ms, the first is too old; 21 pixels
  // moved since 180 ms make 21 / 0.07 = 300 per second.
  double seconds = std::chrono::duration<double>(std::max(releaseTime, newest->time) - oldest->time).count();
  if (seconds <= 0) return {};
  return (newest->position - oldest->position) / seconds;
}

// --- DragGestureRecognizer ---

bool DragGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  // Without a filter the primary button must be the only one down.
  if (!allowedButtonsFilter && down.buttons != kPrimaryButton) return false;
  return OneSequenceGestureRecognizer::isPointerAllowed(down);
}

void DragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  startTrackingPointer(down.pointer, down.transform);
  velocity_[down.pointer].addPosition(down.timeStamp, down.position);
  if (state_ == State::ready) {
    state_ = State::possible;
    initialPosition_ = down.position;
    initialLocalPosition_ = down.localPosition;
    pendingDelta_ = {};
    pendingLocalDelta_ = {};
    lastTimeStamp_ = down.timeStamp;
    kind_ = down.kind;
    transform_ = down.transform;
    if (onDown) onDown({down.position, down.localPosition});
    if (slop && *slop <= 0) resolve(GestureDisposition::accepted);
  } else if (state_ == State::accepted) {
    // A pointer joining a running drag is claimed at once; acceptGesture returns early, so onStart
    // is not called again.
    resolve(GestureDisposition::accepted);
  }
}

bool DragGestureRecognizer::hasSufficientDistance() const {
  // The distance is signed on a single axis, so moving back undoes progress. Travelling exactly
  // the slop is not enough.
  return std::abs(axisDistance(pendingDelta_)) > slop.value_or(defaultSlop(kind_));
}

void DragGestureRecognizer::handleEvent(const PointerEvent& event) {
  lastEventTime_ = event.timeStamp;
  if (event.type == PointerEventType::move) {
    velocity_[event.pointer].addPosition(event.timeStamp, event.position);
    if (state_ == State::accepted) {
      sendUpdate(event);
    } else {
      pendingDelta_ += event.delta;
      pendingLocalDelta_ += event.localDelta;
      lastTimeStamp_ = event.timeStamp;
      // The winning move is already in the pending sums, so acceptGesture accounts for it and no
      // separate update is sent.
      if (hasSufficientDistance()) resolve(GestureDisposition::accepted);
    }
  }
  // Comes last, as it may end the drag, which reads the samples and time stored above.
  stopTrackingIfPointerNoLongerDown(event);
}

void DragGestureRecognizer::sendUpdate(const PointerEvent& event) {
  if (!onUpdate) return;
  Offset delta = deltaForDetails(event.localDelta);
  onUpdate({event.position, event.localPosition, delta, primaryValue(delta), event.timeStamp});
}

void DragGestureRecognizer::acceptGesture(int pointer) {
  (void)pointer;
  if (state_ == State::accepted) return;
  state_ = State::accepted;
  Offset delta = pendingDelta_;
  Offset localDelta = pendingLocalDelta_;
  Offset startGlobal = initialPosition_;
  Offset startLocal = initialLocalPosition_;
  // Down at (10, 10) and moved by (20, 0): start behavior reports the start at (30, 10) and no
  // update; down behavior reports (10, 10), then an update of 20 to (30, 10).
  if (dragStartBehavior == DragStartBehavior::start) {
    startGlobal = startGlobal + delta;
    startLocal = startLocal + localDelta;
    delta = localDelta = {};
  }
  pendingDelta_ = pendingLocalDelta_ = {};
  if (onStart) onStart({startGlobal, startLocal, lastTimeStamp_, kind_});
  if (localDelta != Offset{} && onUpdate) {
    Offset shown = deltaForDetails(localDelta);
    onUpdate({startGlobal + delta, startLocal + localDelta, shown, primaryValue(shown), lastTimeStamp_});
  }
}

void DragGestureRecognizer::rejectGesture(int pointer) { stopTrackingPointer(pointer); }

void DragGestureRecognizer::didStopTrackingLastPointer(int pointer) {
  State state = state_;
  // Reset before any callback, so a call that comes back here finds no drag to cancel or end
  // twice.
  state_ = State::ready;
  if (state == State::possible) {
    resolve(GestureDisposition::rejected);
    if (onCancel) onCancel();
  } else if (state == State::accepted) {
    Offset v = velocity_[pointer].velocity(lastEventTime_);
    if (onEnd) onEnd({deltaForDetails(v), primaryValue(deltaForDetails(v))});
  }
  // Samples of this drag must not count towards the next one.
  velocity_.clear();
}

}  // namespace ui
