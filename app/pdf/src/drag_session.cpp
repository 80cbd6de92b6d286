/*
 * Turns the pointer events of one press into rectangles for the element and hands them to the
 * hooks. handlePointerEvent converts each position to document units for startDrag, updateDrag or
 * endDrag, which store delta_ and rect_ before they call their hook, so that a hook reads the
 * movement from the session. The press must come first, since it sets startPoint_ and buttons_. An
 * undo pause made at the press lasts until just before the end hook, and finish ends it if a step
 * threw.
 */
#include "pdf/src/drag_session.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/src/stack_trace.h"
#include "base/src/undo_manager.h"
#include "pdf/src/document.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/movement_bounds.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

namespace {

std::string describe(const ui::PointerEvent& event) {
  return "PointerEvent#" + std::to_string(static_cast<int>(event.type)) + "(" + std::to_string(event.position.dx) +
         ", " + std::to_string(event.position.dy) + ")";
}

}  // namespace

std::shared_ptr<DragSession> DragSession::create(std::shared_ptr<DraggableArea> area, Hook onDragEnd,
                                                 Hook onDragStart, Hook onDragUpdate,
                                                 const ui::Rect& startRect, bool keepAspectRatio,
                                                 const ui::Rect& bounds) {
  auto session = std::make_shared<DragSession>(std::move(area), std::move(onDragEnd), std::move(onDragStart),
                                               std::move(onDragUpdate), startRect, keepAspectRatio, bounds);
  // The session must already be owned by a shared_ptr here, and its area must not be null: the
  // editor is reached through the area's page.
  session->editor().setCurrentDragSession(session);
  return session;
}

DragSession::DragSession(std::shared_ptr<DraggableArea> area, Hook onDragEnd, Hook onDragStart,
                         Hook onDragUpdate, const ui::Rect& startRect, bool keepAspectRatio,
                         const ui::Rect& bounds)
    : area_(std::move(area)),
      onDragEnd_(std::move(onDragEnd)),
      onDragStart_(std::move(onDragStart)),
      onDragUpdate_(std::move(onDragUpdate)),
      startRect_(startRect),
      rect_(startRect),
      keepAspectRatio_(keepAspectRatio),
      bounds_(bounds) {}

DragSession::~DragSession() { resumeUndo(); }

Editor& DragSession::editor() const { return area_->page().document().editor(); }

void DragSession::handlePointerEvent(const ui::PointerEvent& event) {
  // A hook or tap may make the editor let go of the session, which the view
  // reaches through the editor alone.
  const std::shared_ptr<DragSession> self = weak_from_this().lock();
  const bool ends = event.isUpOrCancel();
  if (failed_) {
    logDebug("DragSession was failed, ignore: " + describe(event));
  } else {
    try {
      const ui::Offset point = toDocument(event.position);
      if (event.isDown()) {
        startDrag(point, event.buttons);
      } else if (event.type == ui::PointerEventType::move) {
        updateDrag(point);
      } else if (ends) {
        endDrag(point);
      }
    } catch (...) {
      Logger::captureException(std::current_exception(), currentStackTrace());
      // Never cleared: later events are only logged, but the last one still reaches finish.
      failed_ = true;
    }
  }
  // Whatever happened on the way, the sequence is over: the history records
  // again, or every later change of the document would be lost.
  if (ends) finish();
}

void DragSession::finish() {
  resumeUndo();
  Editor& owner = editor();
  // A hook may have put another session in place, which must stay.
  if (owner.currentDragSession().get() == this) owner.closeCurrentDragSession();
}

ui::Offset DragSession::toDocument(ui::Offset globalPoint) const {
  // A missing viewport and one of another type both give null; the throw below lands in
  // handlePointerEvent and fails the session.
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame() || !viewport->contextBound().value())
    throw std::logic_error("a drag before the document view can place the pointer");
  return viewport->globalToDocument(globalPoint);
}

void DragSession::pauseUndo() {
  // An insertion in progress keeps the history paused itself; a pause some
  // other owner holds is not this session's to end.
  if (pausedUndoManager_ || editor().currentInsertSession()) return;
  const std::shared_ptr<UndoManager>& manager = editor().sharedUndoManager();
  if (!manager || manager->paused()) return;
  manager->pause();
  pausedUndoManager_ = manager;
}

void DragSession::resumeUndo() {
  // Emptied before the call, so a second resume finds nothing to end.
  if (std::shared_ptr<UndoManager> manager = std::exchange(pausedUndoManager_, nullptr)) manager->resume();
}

void DragSession::startDrag(ui::Offset point, int buttons) {
  // A press on this area pauses nothing and calls no hook; the later steps return likewise.
  if (area_->name() == "none") return;
  delta_ = {};
  rect_ = rectForDelta(delta_);
  startPoint_ = point;
  buttons_ = buttons;
  // The element commits while it follows the pointer; only its drag end
  // records a step.
  pauseUndo();
  if (onDragStart_) onDragStart_(*this);
}

void DragSession::updateDrag(ui::Offset point) {
  if (area_->name() == "none") return;
  // Measured from the press, not from the last event, so movement cut off by the bounds does not
  // add up.
  const ui::Offset moved = point - startPoint_;
  // With kSlop at 4, a movement of (3, 3) is ignored and (4, 0) starts the drag; a following (1,
  // 0) is then applied too.
  if (!dragged() && std::abs(moved.dx) < kSlop && std::abs(moved.dy) < kSlop) return;
  delta_ = moved;
  rect_ = rectForDelta(delta_);
  if (onDragUpdate_) onDragUpdate_(*this);
}

void DragSession::endDrag(ui::Offset point) {
  if (area_->name() == "none") return;
  // Decided before updateDrag, which may change delta_, and only when the area has a handler for
  // the pressed button.
  const bool tap = !dragged() && area_->onTap() && buttons_ == ui::kPrimaryButton;
  const bool secondaryTap = !dragged() && area_->onSecondaryTap() && buttons_ == ui::kSecondaryButton;
  // The release itself may still start and apply the drag.
  if (!tap && !secondaryTap) updateDrag(point);
  // Must come before the end hook, so that the change it makes is recorded.
  resumeUndo();
  delta_ = point - startPoint_;
  rect_ = rectForDelta(delta_);
  if (onDragEnd_) onDragEnd_(*this);
  if (tap) area_->onTap()(point);
  if (secondaryTap) area_->onSecondaryTap()(point);
}

ui::Rect DragSession::rectForDelta(ui::Offset delta) const {
  double dx = delta.dx;
  double dy = delta.dy;
  double l = startRect_.left, t = startRect_.top, r = startRect_.right, b = startRect_.bottom;
  const double ratio = (r - l) / (b - t);
  // A flat rectangle has no ratio to keep.
  const bool keep = keepAspectRatio_ && std::isfinite(ratio) && ratio != 0;
  const std::string& name = area_->name();
  if (name == "move") return startRect_.shift(movementWithin(startRect_, delta, bounds_));
  const auto resized = [&] {
    return edgesWithin(startRect_, ui::Rect::fromLTRB(l, t, r, b), bounds_, PDFElement::kMinimumSize);
  };
  if (name == "left" || name == "right") {
    (name == "left" ? l : r) += dx;
    if (keep) {
      // The height changes by dx / ratio, half at each side, so the vertical centre stays. Before
      // the bounds apply, 100 x 50 with its left edge moved in by 10 gives a = 2.5 and becomes 90
      // x 45.
      const double a = (name == "left" ? dx : -dx) / ratio / 2;
      t += a;
      b -= a;
    }
    return resized();
  }
  if (name == "top" || name == "bottom") {
    (name == "top" ? t : b) += dy;
    if (keep) {
      // The width follows the height here: the top of 100 x 50 moved down by 10 gives a = 10 and
      // 80 x 40.
      const double a = (name == "top" ? dy : -dy) * ratio / 2;
      l += a;
      r -= a;
    }
    return resized();
  }
  const bool mainDiagonal = name == "topLeft" || name == "bottomRight";
  const bool otherDiagonal = name == "topRight" || name == "bottomLeft";
  if (!mainDiagonal && !otherDiagonal) return {};
  if (keep) {
    // On the other diagonal the edges move in opposite directions: topRight of 100 x 50 with dx =
    // 10 and dy = 0 gets dy = -5 and becomes 110 x 55.
    const double sign = mainDiagonal ? 1 : -1;
    if (dx > dy) {
      dy = sign * dx / ratio;
    } else {
      dx = sign * dy * ratio;
    }
  }
  (name == "topLeft" || name == "bottomLeft" ? l : r) += dx;
  (name == "topLeft" || name == "topRight" ? t : b) += dy;
  return resized();
}

}  // namespace folivra
