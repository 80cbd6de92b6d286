/*
 * Keeps, for each mouse device, the regions it was last seen in, and compares them with a fresh
 * hit test on every relevant event or on request after a frame. The differences become exit and
 * enter calls, and the new region list then decides the cursor. Weak tokens stand beside the raw
 * annotation pointers, so regions destroyed in the meantime are skipped.
 */
#include "ui/gestures/mouse_tracker.h"

#include <algorithm>

#include "ui/rendering/render_object.h"

namespace ui {

namespace {

template <class E>
bool sameRegion(const E& a, const E& b) {
  // Comparing ownership in both directions tells a new object from a destroyed one that had the
  // same address; it works on expired tokens too.
  return a.annotation == b.annotation && !a.token.owner_before(b.token) && !b.token.owner_before(a.token);
}

template <class E>
bool containsRegion(const std::vector<E>& regions, const E& region) {
  return std::any_of(regions.begin(), regions.end(), [&](const E& r) { return sameRegion(r, region); });
}

}  // namespace

void MouseTracker::setCursorSink(MouseCursorSink sink) {
  sink_ = std::move(sink);
  if (sink_) sink_(cursor_);
}

void MouseTracker::updateWithEvent(const PointerEvent& event) {
  if (event.kind != PointerDeviceKind::mouse) return;
  if (event.type == PointerEventType::exit) {
    auto it = devices_.find(event.device);
    if (it == devices_.end()) return;
    // An empty region list makes every live region exit and resets the cursor to basic before the
    // device is forgotten.
    updateDevice(it->second, {}, event);
    devices_.erase(event.device);
    return;
  }
  if (event.type == PointerEventType::enter || event.type == PointerEventType::scroll) return;
  DeviceState& state = devices_[event.device];
  updateDevice(state, regionsAt(event.position), event);
}

void MouseTracker::updateAllDevices() {
  // Replays the last position as a motionless hover, so layout changes under a resting mouse still
  // cause enters and exits.
  for (auto& [device, state] : devices_) {
    PointerEvent event = state.lastEvent;
    event.type = PointerEventType::hover;
    event.delta = {};
    updateDevice(state, regionsAt(event.position), event);
  }
}

std::vector<MouseTracker::Entered> MouseTracker::regionsAt(Offset position) {
  std::vector<Entered> regions;
  HitTestResult result = hitTester_(position);
  for (const HitTestEntry& entry : result.path()) {
    if (auto* annotation = dynamic_cast<MouseTrackerAnnotation*>(entry.target)) {
      regions.push_back({annotation, entry.target->lifetimeToken()});
    }
  }
  return regions;
}

void MouseTracker::updateDevice(DeviceState& state, std::vector<Entered> next, const PointerEvent& event) {
  std::vector<Entered> previous = std::move(state.regions);
  state.regions = next;
  state.lastEvent = event;

  PointerEvent exit = event;
  exit.type = PointerEventType::exit;
  // Going from regions {A, B} to {B, C} calls exit on A and enter on C, and nothing on B. Each
  // token is checked just before its call, since an earlier callback may have destroyed the
  // region.
  for (const Entered& region : previous) {
    if (!region.token.expired() && !containsRegion(next, region)) region.annotation->onExit(exit);
  }
  PointerEvent enter = event;
  enter.type = PointerEventType::enter;
  // Walked backwards because the list is innermost first: outer regions hear the enter before the
  // ones inside them.
  for (auto it = next.rbegin(); it != next.rend(); ++it) {
    if (!it->token.expired() && !containsRegion(previous, *it)) it->annotation->onEnter(enter);
  }

  // The first live region that does not defer decides; basic remains when there is none.
  MouseCursor cursor = MouseCursor::basic;
  for (const Entered& region : next) {
    if (region.token.expired()) continue;
    MouseCursor wanted = region.annotation->cursor();
    if (wanted != MouseCursor::defer) {
      cursor = wanted;
      break;
    }
  }
  showCursor(cursor);
}

void MouseTracker::showCursor(MouseCursor cursor) {
  // Keeps the sink from hearing the same cursor again on every mouse move.
  if (cursor == cursor_) return;
  cursor_ = cursor;
  if (sink_) sink_(cursor);
}

}  // namespace ui
