/*
 * Takes each pointer event from the global routes through the hit objects and the pointer's own
 * routes to the arena, and lastly to the mouse tracker. A down or pan-zoom start stores its hit
 * path by pointer, and later events of that contact reuse it, wherever the pointer has moved.
 * Hover and scroll are hit tested afresh and store nothing.
 */
#include "ui/gestures/binding.h"

#include "ui/rendering/render_object.h"

namespace ui {

namespace {
GestureBinding* currentBinding = nullptr;
}

void PointerSignalResolver::registerHandler(const PointerEvent& event,
                                            std::function<void(const PointerEvent&)> callback) {
  if (callback_) return;  // the first (innermost) handler wins
  callback_ = std::move(callback);
  event_ = event;
}

void PointerSignalResolver::resolve() {
  auto callback = std::move(callback_);
  // A moved-from function has no specified state, so it is emptied explicitly; otherwise
  // registerHandler could refuse the next signal's handler.
  callback_ = nullptr;
  if (callback) callback(event_);
}

// The tracker is given the member hitTester_, as the parameter has been moved from by then. This
// needs hitTester_ to be declared before mouseTracker_.
GestureBinding::GestureBinding(HitTester hitTester)
    : hitTester_(std::move(hitTester)), mouseTracker_(hitTester_), previous_(currentBinding) {
  currentBinding = this;
}

GestureBinding::~GestureBinding() {
  if (currentBinding == this) currentBinding = previous_;
}

GestureBinding* GestureBinding::instance() { return currentBinding; }

void GestureBinding::handlePointerEvent(const PointerEvent& event) {
  // Global routes see every event before any object of the window does.
  router_.routeToGlobal(event);

  switch (event.type) {
    case PointerEventType::down:
    case PointerEventType::panZoomStart: {
      KeptPath path = keep(hitTestInView(event.position));
      hitTests_[event.pointer] = path;
      dispatchEvent(event, path);
      break;
    }
    case PointerEventType::hover:
    case PointerEventType::scroll:
      dispatchEvent(event, keep(hitTestInView(event.position)));
      break;
    case PointerEventType::move:
    case PointerEventType::up:
    case PointerEventType::cancel:
    case PointerEventType::panZoomUpdate:
    case PointerEventType::panZoomEnd: {
      auto it = hitTests_.find(event.pointer);
      // A copy, so the path outlives the erase below and any change handlers make to the map. A
      // pointer without a recorded down gets an empty path, but its routes still run.
      KeptPath path = it != hitTests_.end() ? it->second : KeptPath();
      if (event.isUpOrCancel() || event.type == PointerEventType::panZoomEnd) hitTests_.erase(event.pointer);
      dispatchEvent(event, path);
      break;
    }
    case PointerEventType::enter:
    case PointerEventType::exit:
      break;  // only the mouse tracker follows the pointer into and out of the window
  }
  mouseTracker_.updateWithEvent(event);
}

GestureBinding::KeptPath GestureBinding::keep(const HitTestResult& result) {
  KeptPath path;
  for (const HitTestEntry& entry : result.path()) path.push_back({entry, entry.target->lifetimeToken()});
  return path;
}

void GestureBinding::dispatchEvent(const PointerEvent& event, const KeptPath& path) {
  std::weak_ptr<bool> alive = alive_;
  for (const KeptHit& hit : path) {
    // Tested just before each call, because an earlier object's handler may have destroyed this
    // one.
    if (hit.token.expired()) continue;
    hit.entry.target->handleEvent(event.transformed(hit.entry.transform), hit.entry);
    if (alive.expired()) return;
  }
  router_.routeToPointer(event);
  switch (event.type) {
    case PointerEventType::down:
    case PointerEventType::panZoomStart:
      // Objects and routes have seen the down by now, so members that join while handling it are
      // in before the arena closes.
      arena_.close(event.pointer);
      break;
    case PointerEventType::up:
    // Swept after routing, so a recognizer can still accept on the up event before the first
    // member wins by default. A cancel is not swept here.
    case PointerEventType::panZoomEnd:
      arena_.sweep(event.pointer);
      break;
    case PointerEventType::scroll:
      signalResolver_.resolve();
      break;
    default:
      break;
  }
}

}  // namespace ui
