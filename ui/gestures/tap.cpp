/*
 * Recognizes single taps and double taps from pointer events and arena verdicts. A single tap
 * stores its down and up events and reports the tap once it has both a release and an arena win,
 * in whichever order they come. A double tap follows each press with a Tracker, keeps the finished
 * first one in firstTap_ with its arena held, and accepts both arena entries when the second is
 * released. Failures and timeouts lead back through reset(), which clears the state for the next
 * attempt.
 */
#include "ui/gestures/tap.h"

#include "ui/gestures/binding.h"

namespace ui {

namespace {

TapDownDetails downDetails(const PointerEvent& e) { return {e.position, e.localPosition, e.kind}; }
TapUpDetails upDetails(const PointerEvent& e) { return {e.position, e.localPosition, e.kind}; }

}  // namespace

// --- TapGestureRecognizer ---

bool TapGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  // The mask must match exactly, so a press with both buttons is refused, as is a button that has
  // no callback to serve.
  switch (down.buttons) {
    case kPrimaryButton:
      if (!onTapDown && !onTapUp && !onTap && !onTapCancel) return false;
      break;
    case kSecondaryButton:
      if (!onSecondaryTapDown && !onSecondaryTapUp && !onSecondaryTap && !onSecondaryTapCancel) return false;
      break;
    default:
      return false;
  }
  return PrimaryPointerGestureRecognizer::isPointerAllowed(down);
}

void TapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (state() == GestureRecognizerState::ready) {
    // The previous tap was released but never decided by the arena; the new press replaces it.
    if (down_ && up_) reset();
    down_ = down;
  }
  // down_ is empty here when the current sequence was already reset but the base is not ready yet;
  // such a press is left alone.
  if (down_) PrimaryPointerGestureRecognizer::addAllowedPointer(down);
}

void TapGestureRecognizer::handlePrimaryPointer(const PointerEvent& event) {
  switch (event.type) {
    case PointerEventType::up:
      up_ = event;
      checkUp();
      break;
    case PointerEventType::cancel:
      resolve(GestureDisposition::rejected);
      // If resolve() already led to rejectGesture(), reset() has cleared sentTapDown_ and the
      // cancel callback does not run twice.
      if (sentTapDown_) checkCancel();
      reset();
      break;
    case PointerEventType::move:
      if (down_ && event.buttons != down_->buttons) giveUp();
      break;
    default:
      break;
  }
}

void TapGestureRecognizer::acceptGesture(int pointer) {
  PrimaryPointerGestureRecognizer::acceptGesture(pointer);
  if (pointer != primaryPointer()) return;
  // Down goes out before the win is recorded and checkUp() runs, so a quick tap released before
  // the verdict still reports down, up, tap in that order.
  checkDown();
  wonArena_ = true;
  checkUp();
}

void TapGestureRecognizer::rejectGesture(int pointer) {
  PrimaryPointerGestureRecognizer::rejectGesture(pointer);
  if (pointer != primaryPointer()) return;
  if (sentTapDown_) checkCancel();
  reset();
}

void TapGestureRecognizer::checkDown() {
  if (sentTapDown_ || !down_) return;
  sentTapDown_ = true;
  if (down_->buttons == kPrimaryButton) {
    if (onTapDown) onTapDown(downDetails(*down_));
  } else if (down_->buttons == kSecondaryButton) {
    if (onSecondaryTapDown) onSecondaryTapDown(downDetails(*down_));
  }
}

void TapGestureRecognizer::checkUp() {
  if (!wonArena_ || !up_ || !down_) return;
  // Copied so that reset() can run before the callbacks, which then find the recognizer ready for
  // another tap.
  PointerEvent down = *down_;
  PointerEvent up = *up_;
  reset();
  if (down.buttons == kPrimaryButton) {
    if (onTapUp) onTapUp(upDetails(up));
    if (onTap) onTap();
  } else if (down.buttons == kSecondaryButton) {
    if (onSecondaryTapUp) onSecondaryTapUp(upDetails(up));
    if (onSecondaryTap) onSecondaryTap();
  }
}

void TapGestureRecognizer::checkCancel() {
  if (!down_) return;
  if (down_->buttons == kPrimaryButton) {
    if (onTapCancel) onTapCancel();
  } else if (down_->buttons == kSecondaryButton) {
    if (onSecondaryTapCancel) onSecondaryTapCancel();
  }
}

void TapGestureRecognizer::reset() {
  sentTapDown_ = false;
  wonArena_ = false;
  up_.reset();
  down_.reset();
}

void TransparentTapGestureRecognizer::rejectGesture(int pointer) {
  // Accepting takes the normal path, where a stored release can still complete the tap.
  if (state() == GestureRecognizerState::ready) acceptGesture(pointer);
  else TapGestureRecognizer::rejectGesture(pointer);
}

// --- DoubleTapGestureRecognizer ---

DoubleTapGestureRecognizer::~DoubleTapGestureRecognizer() {
  GestureBinding* b = binding();
  if (!b) return;
  // The routes' lambdas capture this, so they must not outlive the recognizer. The held arena is
  // released too, or its other members would go on waiting.
  for (auto& [pointer, tracker] : trackers_) b->pointerRouter().removeRoute(pointer, tracker.routeId);
  if (firstTap_) b->gestureArena().release(firstTap_->pointer);
  b->gestureArena().forget(*this);
}

void DoubleTapGestureRecognizer::dispose() { reset(); }

bool DoubleTapGestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  // With a first tap pending, the button check is left to addAllowedPointer(), which compares with
  // the first tap's buttons.
  if (!firstTap_) {
    if (down.buttons != kPrimaryButton || (!onDoubleTapDown && !onDoubleTap && !onDoubleTapCancel)) return false;
  }
  return GestureRecognizer::isPointerAllowed(down);
}

void DoubleTapGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  if (firstTap_) {
    if ((down.position - firstTap_->initialPosition).distance() > kDoubleTapSlop) return;  // too far: ignored
    // Measured from press to press. A press that comes too early, or with other buttons, becomes a
    // new first tap; reset() has to precede trackTap() because it clears all trackers.
    bool tooSoon = down.timeStamp - firstTap_->downTime < kDoubleTapMinTime;
    if (tooSoon || down.buttons != firstTap_->initialButtons) {
      reset();
      trackTap(down);
      return;
    }
    if (onDoubleTapDown) onDoubleTapDown(downDetails(down));
  }
  trackTap(down);
}

void DoubleTapGestureRecognizer::trackTap(const PointerEvent& down) {
  GestureBinding* b = binding();
  if (!b) return;
  // The timeout limits the gap between the first release and the second press; how long the second
  // press lasts is not limited by it.
  doubleTapTimer_.cancel();
  Tracker tracker;
  tracker.pointer = down.pointer;
  tracker.entry = b->gestureArena().add(down.pointer, *this);
  tracker.initialPosition = down.position;
  tracker.initialButtons = down.buttons;
  tracker.downTime = down.timeStamp;
  tracker.routeId = b->pointerRouter().addRoute(down.pointer, [this](const PointerEvent& e) { handleEvent(e); },
                                                down.transform);
  trackers_[down.pointer] = tracker;
}

void DoubleTapGestureRecognizer::handleEvent(const PointerEvent& event) {
  auto it = trackers_.find(event.pointer);
  if (it == trackers_.end()) return;
  // A copy, because the handlers below erase the map entry.
  Tracker tracker = it->second;
  if (event.type == PointerEventType::up) {
    if (!firstTap_) registerFirstTap(tracker);
    else registerSecondTap(tracker);
  } else if (event.type == PointerEventType::move) {
    if ((event.position - tracker.initialPosition).distance() > kTouchSlop) reject(tracker);
  } else if (event.type == PointerEventType::cancel) {
    reject(tracker);
  }
}

void DoubleTapGestureRecognizer::rejectGesture(int pointer) {
  auto it = trackers_.find(pointer);
  if (it != trackers_.end()) reject(it->second);
  else if (firstTap_ && firstTap_->pointer == pointer) reject(*firstTap_);
}

// Takes its tracker by value, since callers pass references into trackers_ or firstTap_ that are
// erased or reset here. Erasing before resolve() keeps a nested rejectGesture() from finding the
// same tracker again.
void DoubleTapGestureRecognizer::reject(Tracker tracker) {
  trackers_.erase(tracker.pointer);
  freeze(tracker);
  tracker.entry.resolve(GestureDisposition::rejected);
  if (!firstTap_) return;
  if (tracker.pointer == firstTap_->pointer) {
    reset();
  } else {
    // A second tap failed. With no trackers left, the reset() that follows does not report the
    // cancel again.
    if (onDoubleTapCancel) onDoubleTapCancel();
    if (trackers_.empty()) reset();
  }
}

void DoubleTapGestureRecognizer::reset() {
  doubleTapTimer_.cancel();
  if (firstTap_) {
    if (!trackers_.empty() && onDoubleTapCancel) onDoubleTapCancel();
    Tracker first = *firstTap_;
    // Cleared before reject(), which would otherwise see the first tap's pointer and call reset()
    // again. The arena is released after this recognizer's own entry has been withdrawn.
    firstTap_.reset();
    reject(first);
    if (GestureBinding* b = binding()) b->gestureArena().release(first.pointer);
  }
  clearTrackers();
}

void DoubleTapGestureRecognizer::registerFirstTap(Tracker tracker) {
  doubleTapTimer_ = Timer(kDoubleTapTimeout, [this] { reset(); });
  if (GestureBinding* b = binding()) b->gestureArena().hold(tracker.pointer);
  freeze(tracker);
  trackers_.erase(tracker.pointer);
  // Drops other fingers still down. firstTap_ is set after this, because reject() would otherwise
  // treat them as failed second taps and report a cancel.
  clearTrackers();
  firstTap_ = tracker;
}

void DoubleTapGestureRecognizer::registerSecondTap(Tracker tracker) {
  firstTap_->entry.resolve(GestureDisposition::accepted);
  tracker.entry.resolve(GestureDisposition::accepted);
  freeze(tracker);
  // Erased before reset(), which takes a remaining tracker as a second tap in progress and would
  // report a cancel.
  trackers_.erase(tracker.pointer);
  if (onDoubleTap) onDoubleTap();
  reset();
}

void DoubleTapGestureRecognizer::clearTrackers() {
  while (!trackers_.empty()) reject(trackers_.begin()->second);
}

// Removes the pointer's route once. The tracker may exist as a local copy, in trackers_ and in
// firstTap_, so routeId is set to 0, meaning no route, in each.
void DoubleTapGestureRecognizer::freeze(Tracker& tracker) {
  if (tracker.routeId == 0) return;
  if (GestureBinding* b = binding()) b->pointerRouter().removeRoute(tracker.pointer, tracker.routeId);
  tracker.routeId = 0;
  if (auto it = trackers_.find(tracker.pointer); it != trackers_.end()) it->second.routeId = 0;
  if (firstTap_ && firstTap_->pointer == tracker.pointer) firstTap_->routeId = 0;
}

}  // namespace ui
