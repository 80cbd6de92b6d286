/*
 * The shared base of gesture recognizers, in three layers. The first finds the binding and filters
 * pointers; the second ties each tracked pointer to a router route and an arena entry; the third
 * follows one primary pointer through ready, possible and defunct, with a deadline and slop
 * limits. Events arrive through the routes, while verdicts arrive as acceptGesture and
 * rejectGesture. The state returns to ready once the last tracked pointer is dropped.
 */
#include "ui/gestures/recognizer.h"

#include "ui/gestures/binding.h"

namespace ui {

// --- GestureRecognizer ---

GestureRecognizer::GestureRecognizer() = default;
GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addPointer(const PointerEvent& down) {
  // The binding is cached and looked up again only when its alive token has expired; with no
  // binding the pointer is ignored.
  if (!binding_ || bindingAlive_.expired()) {
    binding_ = GestureBinding::instance();
    if (binding_) bindingAlive_ = binding_->aliveToken();
  }
  if (!binding_) return;
  if (isPointerAllowed(down)) addAllowedPointer(down);
  else handleNonAllowedPointer(down);
}

void GestureRecognizer::addPointerPanZoom(const PointerEvent& start) {
  if (!binding_ || bindingAlive_.expired()) {
    binding_ = GestureBinding::instance();
    if (binding_) bindingAlive_ = binding_->aliveToken();
  }
  if (!binding_) return;
  // Only the device kind is checked here; the button filter applies to presses.
  if (supportedDevices.empty() || supportedDevices.contains(start.kind)) addAllowedPointerPanZoom(start);
}

void GestureRecognizer::dispose() {}

bool GestureRecognizer::isPointerAllowed(const PointerEvent& down) {
  // An empty set of supported devices admits every kind.
  if (!supportedDevices.empty() && !supportedDevices.contains(down.kind)) return false;
  return !allowedButtonsFilter || allowedButtonsFilter(down.buttons);
}

// Gives null once the binding is gone, so a recognizer that outlives it does not touch a dead
// router or arena.
GestureBinding* GestureRecognizer::binding() const { return bindingAlive_.expired() ? nullptr : binding_; }

// --- OneSequenceGestureRecognizer ---

OneSequenceGestureRecognizer::~OneSequenceGestureRecognizer() { stopAll(); }

void OneSequenceGestureRecognizer::dispose() {
  // Rejects while the entries still exist; stopAll then clears them without resolving.
  resolve(GestureDisposition::rejected);
  stopAll();
}

void OneSequenceGestureRecognizer::stopAll() {
  GestureBinding* b = binding();
  if (b) {
    for (auto& [pointer, id] : routes_) b->pointerRouter().removeRoute(pointer, id);
    b->gestureArena().forget(*this);
  }
  routes_.clear();
  entries_.clear();
}

void OneSequenceGestureRecognizer::startTrackingPointer(int pointer, const Matrix4& transform) {
  GestureBinding* b = binding();
  // One route and one arena entry per pointer: a pointer already tracked is not added again.
  if (!b || routes_.contains(pointer)) return;
  routes_[pointer] = b->pointerRouter().addRoute(pointer, [this](const PointerEvent& e) { handleEvent(e); }, transform);
  entries_[pointer] = b->gestureArena().add(pointer, *this);
}

void OneSequenceGestureRecognizer::stopTrackingPointer(int pointer) {
  auto it = routes_.find(pointer);
  if (it == routes_.end()) return;
  if (GestureBinding* b = binding()) b->pointerRouter().removeRoute(pointer, it->second);
  // Only the route ends here. The arena entry stays in entries_, so a gesture can still be
  // resolved after its pointer is up.
  routes_.erase(it);
  if (routes_.empty()) didStopTrackingLastPointer(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingIfPointerNoLongerDown(const PointerEvent& event) {
  if (event.isUpOrCancel() || event.type == PointerEventType::panZoomEnd) stopTrackingPointer(event.pointer);
}

void OneSequenceGestureRecognizer::resolve(GestureDisposition disposition) {
  // Emptied before resolving, since a verdict may call back into this recognizer: a nested resolve
  // then finds nothing to do. The clear is needed because a moved-from map is not guaranteed to be
  // empty.
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& [pointer, entry] : entries) entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::resolvePointer(int pointer, GestureDisposition disposition) {
  auto it = entries_.find(pointer);
  if (it == entries_.end()) return;
  // Copied and erased first for the same reason, so that each entry is resolved at most once.
  GestureArenaEntry entry = it->second;
  entries_.erase(it);
  entry.resolve(disposition);
}

// --- PrimaryPointerGestureRecognizer ---

void PrimaryPointerGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  startTrackingPointer(down.pointer, down.transform);
  // Further pointers are tracked but do not become primary; while one is still down the recognizer
  // cannot return to ready.
  if (state_ != GestureRecognizerState::ready) return;
  state_ = GestureRecognizerState::possible;
  primaryPointer_ = down.pointer;
  primaryPointerAccepted_ = false;
  initialPosition_ = down.position;
  if (deadline) timer_ = Timer(*deadline, [this] { didExceedDeadline(); });
}

void PrimaryPointerGestureRecognizer::handleEvent(const PointerEvent& event) {
  if (state_ == GestureRecognizerState::possible && event.pointer == primaryPointer_) {
    // Straight-line distance from the down position. With a tolerance of 18, a move to 12 across
    // and 9 down is 15 away and is handled, while 15 and 12 is about 19.2 and gives up. Only moves
    // are tested, so a release is still passed to the handler.
    double moved = (event.position - initialPosition_).distance();
    bool pastPreAccept = !primaryPointerAccepted_ && preAcceptSlopTolerance && moved > *preAcceptSlopTolerance;
    bool pastPostAccept = primaryPointerAccepted_ && postAcceptSlopTolerance && moved > *postAcceptSlopTolerance;
    if (event.type == PointerEventType::move && (pastPreAccept || pastPostAccept)) {
      giveUp();
    } else {
      handlePrimaryPointer(event);
    }
  }
  // Comes after the handler, because dropping the last pointer resets the state to ready.
  stopTrackingIfPointerNoLongerDown(event);
}

void PrimaryPointerGestureRecognizer::giveUp() {
  if (!primaryPointer_) return;
  int pointer = *primaryPointer_;
  bool won = primaryPointerAccepted_;
  resolve(GestureDisposition::rejected);
  // After a win, rejectGesture is called directly so that a subclass can undo what it began.
  if (won) rejectGesture(pointer);
  stopTrackingPointer(pointer);
}

void PrimaryPointerGestureRecognizer::acceptGesture(int pointer) {
  if (pointer != primaryPointer_) return;
  // A win stops the deadline; a subclass that needs it to fire afterwards must not call this
  // version.
  timer_.cancel();
  primaryPointerAccepted_ = true;
}

void PrimaryPointerGestureRecognizer::rejectGesture(int pointer) {
  if (pointer != primaryPointer_ || state_ != GestureRecognizerState::possible) return;
  timer_.cancel();
  // While defunct, the primary pointer's events no longer reach handlePrimaryPointer, even if the
  // pointer stays down.
  state_ = GestureRecognizerState::defunct;
}

void PrimaryPointerGestureRecognizer::didStopTrackingLastPointer(int pointer) {
  (void)pointer;
  // Also stops a deadline still pending when the pointer went up early, so it cannot fire for a
  // finished press.
  timer_.cancel();
  state_ = GestureRecognizerState::ready;
}

}  // namespace ui
