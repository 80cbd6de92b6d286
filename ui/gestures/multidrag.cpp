/*
 * Runs an independent drag for each pointer, with all its state in pointers_. A down event adds a
 * route and an arena entry; moves add up in pendingDelta until the slop is passed and the entry is
 * resolved as accepted. acceptGesture then creates the drag and hands it the pending movement, and
 * later moves go straight to it. Release, cancel and rejection all end in removeState.
 */
#include "ui/gestures/multidrag.h"

#include "ui/gestures/binding.h"

namespace ui {

ImmediateMultiDragGestureRecognizer::~ImmediateMultiDragGestureRecognizer() {
  // Without a live binding there is no router or arena left to unregister from.
  if (GestureBinding* b = binding()) {
    for (auto& [pointer, state] : pointers_) b->pointerRouter().removeRoute(pointer, state.routeId);
    b->gestureArena().forget(*this);
  }
}

void ImmediateMultiDragGestureRecognizer::dispose() {
  // Starts from the first element each time, because a drag's cancel callback may change the map.
  while (!pointers_.empty()) {
    int pointer = pointers_.begin()->first;
    GestureArenaEntry entry = pointers_.begin()->second.entry;
    if (auto& drag = pointers_.begin()->second.drag) drag->cancel();
    // Removed before the entry is resolved, so a resulting rejectGesture finds no state and does
    // not cancel the drag a second time.
    removeState(pointer);
    entry.resolve(GestureDisposition::rejected);
  }
}

void ImmediateMultiDragGestureRecognizer::addAllowedPointer(const PointerEvent& down) {
  GestureBinding* b = binding();
  if (!b || pointers_.contains(down.pointer)) return;
  PointerState& state = pointers_[down.pointer];
  state.initialPosition = state.lastPosition = down.position;
  state.lastLocalPosition = down.localPosition;
  state.kind = down.kind;
  // The down position is the first velocity sample, so even a short flick has a starting point.
  state.velocity.addPosition(down.timeStamp, down.position);
  state.routeId = b->pointerRouter().addRoute(down.pointer, [this](const PointerEvent& e) { handleEvent(e); },
                                              down.transform);
  state.entry = b->gestureArena().add(down.pointer, *this);
}

void ImmediateMultiDragGestureRecognizer::handleEvent(const PointerEvent& event) {
  auto it = pointers_.find(event.pointer);
  if (it == pointers_.end()) return;
  PointerState& state = it->second;
  switch (event.type) {
    case PointerEventType::move:
      state.lastPosition = event.position;
      state.lastLocalPosition = event.localPosition;
      state.velocity.addPosition(event.timeStamp, event.position);
      if (state.drag) {
        state.drag->update({event.position, event.localPosition, event.localDelta, std::nullopt, event.timeStamp});
      } else {
        state.pendingDelta += event.delta;
        // Measures net displacement, not path length, and must exceed the slop: for a mouse (slop
        // 1) two moves of 0.6 the same way give 1.2 and claim the arena, while 0.6 there and back
        // gives 0.
        if (state.pendingDelta.distance() > computeHitSlop(state.kind)) {
          state.entry.resolve(GestureDisposition::accepted);
        }
      }
      break;
    case PointerEventType::up: {
      // Released before any drag started: leave the press to the others.
      GestureArenaEntry entry = state.entry;
      bool started = state.drag != nullptr;
      if (started) state.drag->end({state.velocity.velocity(event.timeStamp), std::nullopt});
      removeState(event.pointer);
      if (!started) entry.resolve(GestureDisposition::rejected);
      break;
    }
    case PointerEventType::cancel: {
      GestureArenaEntry entry = state.entry;
      if (state.drag) state.drag->cancel();
      // The state goes first here too, so that the rejection cannot cancel the drag twice.
      removeState(event.pointer);
      entry.resolve(GestureDisposition::rejected);
      break;
    }
    default:
      break;
  }
}

void ImmediateMultiDragGestureRecognizer::acceptGesture(int pointer) {
  auto it = pointers_.find(pointer);
  // A pointer that already has a drag is left alone, so a repeated acceptance cannot start a
  // second one.
  if (it == pointers_.end() || it->second.drag || !onStart) return;
  std::unique_ptr<Drag> drag = onStart(it->second.initialPosition);
  it = pointers_.find(pointer);  // the callback may have disposed of this recognizer's pointers
  if (it == pointers_.end() || !drag) return;
  PointerState& state = it->second;
  state.drag = std::move(drag);
  // Movement made while the arena was undecided arrives as one first update: touch moves of 10 and
  // 9 pass the slop of 18 and are delivered as 19. A drag accepted at pointer-down has nothing
  // pending and gets no such update.
  if (state.pendingDelta != Offset{}) {
    state.drag->update({state.lastPosition, state.lastLocalPosition, state.pendingDelta, std::nullopt, Duration{0}});
    state.pendingDelta = {};
  }
}

void ImmediateMultiDragGestureRecognizer::rejectGesture(int pointer) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  if (it->second.drag) it->second.drag->cancel();
  removeState(pointer);
}

void ImmediateMultiDragGestureRecognizer::removeState(int pointer) {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return;
  // The route is removed while the state still holds its id; erasing the state also destroys the
  // drag.
  if (GestureBinding* b = binding()) b->pointerRouter().removeRoute(pointer, it->second.routeId);
  pointers_.erase(it);
}

}  // namespace ui
