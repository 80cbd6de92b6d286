/*
 * Turns the movement of touches or touch-pad pan-zooms into one pan and scale gesture. Focal
 * point, span and scale are recomputed from the contacts_ map whenever they are needed. The
 * gesture stays possible until movement passes a threshold, starts when the arena accepts it and
 * ends with its last pointer. When a contact joins or leaves, the scale so far goes into
 * baseScale_ and new references are taken.
 */
#include "ui/gestures/scale.h"

#include <cmath>

namespace ui {

namespace {
constexpr double kScaleSlop = kTouchSlop;
}

void ScaleGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  kind_ = down.kind;
  track(down.pointer, down.position, down.transform);
}

void ScaleGestureRecognizer::addAllowedPointerPanZoom(const PointerEvent& start) {
  kind_ = PointerDeviceKind::trackpad;
  track(start.pointer, start.position, start.transform);
}

void ScaleGestureRecognizer::track(int pointer, Offset position, const Matrix4& transform) {
  startTrackingPointer(pointer, transform);
  transform_ = transform;
  // Read before the new contact changes the span. If two fingers have reached 1.5 when a third
  // lands, baseScale_ becomes 1.5 and the ratio restarts at 1, so the scale does not jump.
  double scaleSoFar = scale();
  contacts_[pointer] = {position, position, 1};
  baseScale_ = scaleSoFar;
  rebase();
  if (state_ == State::ready) {
    state_ = State::possible;
    initialFocalPoint_ = focalPoint();
    baseScale_ = 1;
  }
}

void ScaleGestureRecognizer::rebase() {
  initialSpan_ = span();
  panZoomBase_ = 1;
  for (auto& [pointer, contact] : contacts_) panZoomBase_ *= contact.scale;
  lastFocalPoint_ = focalPoint();
}

Offset ScaleGestureRecognizer::focalPoint() const {
  if (contacts_.empty()) return {};
  Offset sum;
  for (auto& [pointer, contact] : contacts_) sum += contact.position;
  return sum / double(contacts_.size());
}

double ScaleGestureRecognizer::span() const {
  // One contact has no span; scale() then finds initialSpan_ at 0 and uses a ratio of 1 instead of
  // dividing by it.
  if (contacts_.size() < 2) return 0;
  Offset focal = focalPoint();
  double sum = 0;
  for (auto& [pointer, contact] : contacts_) sum += (contact.position - focal).distance();
  return sum / double(contacts_.size());
}

double ScaleGestureRecognizer::scale() const {
  double ratio = initialSpan_ > 0 ? span() / initialSpan_ : 1;
  double panZoom = 1;
  for (auto& [pointer, contact] : contacts_) panZoom *= contact.scale;
  // Dividing by panZoomBase_ leaves the change since the last rebase(): a pan-zoom then at 1.2 and
  // now at 1.5 contributes 1.25.
  return baseScale_ * ratio * panZoom / panZoomBase_;
}

void ScaleGestureRecognizer::handleEvent(const PointerEvent& event) {
  auto it = contacts_.find(event.pointer);
  switch (event.type) {
    case PointerEventType::move:
      if (it != contacts_.end()) it->second.position = event.position;
      update(event);
      break;
    case PointerEventType::panZoomUpdate:
      if (it != contacts_.end()) {
        it->second.position = it->second.origin + event.pan;
        it->second.scale = event.scale;
      }
      update(event);
      break;
    case PointerEventType::up:
    case PointerEventType::cancel:
    case PointerEventType::panZoomEnd:
      if (it != contacts_.end()) {
        // Saved while the lifted contact still counts; rebase() then measures the remaining ones,
        // so neither scale nor focal delta jumps.
        baseScale_ = scale();
        contacts_.erase(it);
        rebase();
      }
      break;
    default:
      break;
  }
  stopTrackingIfPointerNoLongerDown(event);
}

void ScaleGestureRecognizer::update(const PointerEvent& event) {
  Offset focal = focalPoint();
  if (state_ == State::possible) {
    // The span is the mean distance to the focal point: two fingers going from 100 to 140 apart
    // change it by 20, not 40.
    bool spanMoved = std::abs(span() - initialSpan_) > kScaleSlop;
    bool focalMoved = (focal - initialFocalPoint_).distance() > computePanSlop(kind_);
    bool pinched = std::abs(scale() - 1) > 1e-9 && kind_ == PointerDeviceKind::trackpad;
    if (spanMoved || focalMoved || pinched) resolve(GestureDisposition::accepted);
  }
  if (state_ != State::started) return;
  Offset delta = focal - lastFocalPoint_;
  lastFocalPoint_ = focal;
  if (onUpdate) {
    onUpdate({focal, event.transform.transformPoint(focal), delta, scale(), int(contacts_.size())});
  }
}

void ScaleGestureRecognizer::acceptGesture(int pointer) {
  (void)pointer;
  // Several pointers of one gesture may be accepted in turn; the first starts it and the others
  // must not call onStart again.
  if (state_ != State::possible) return;
  state_ = State::started;
  Offset focal = focalPoint();
  lastFocalPoint_ = focal;
  if (onStart) onStart({focal, transform_.transformPoint(focal), int(contacts_.size())});
}

void ScaleGestureRecognizer::didStopTrackingLastPointer(int pointer) {
  (void)pointer;
  State state = state_;
  state_ = State::ready;
  contacts_.clear();
  baseScale_ = panZoomBase_ = 1;
  initialSpan_ = 0;
  if (state == State::possible) resolve(GestureDisposition::rejected);
  else if (state == State::started && onEnd) onEnd({0});
}

}  // namespace ui
