#pragma once

#include <functional>
#include <memory>

#include "base/src/logger.h"
#include "ui/gestures/events.h"
#include "ui/painting/geometry.h"

namespace folivra {

class DraggableArea;
class Editor;
class UndoManager;

// One pointer sequence on a draggable area of the selected element: it turns
// the movement into the element's new rectangle once the pointer has moved
// kSlop, keeps the ratio when asked, keeps the intermediate commits out of
// the undo history, keeps the rectangle within the element's bounds, and
// tells a tap from a drag. Made through create, which makes it the editor's
// current drag session. Loop thread only.
class DragSession : public Logging, public std::enable_shared_from_this<DragSession> {
 public:
  using Hook = std::function<void(DragSession&)>;

  // Document units the pointer moves before a drag starts.
  static constexpr double kSlop = 4;

  static std::shared_ptr<DragSession> create(std::shared_ptr<DraggableArea> area, Hook onDragEnd,
                                             Hook onDragStart, Hook onDragUpdate, const ui::Rect& startRect,
                                             bool keepAspectRatio = false,
                                             const ui::Rect& bounds = ui::Rect::largest());
  DragSession(std::shared_ptr<DraggableArea> area, Hook onDragEnd, Hook onDragStart, Hook onDragUpdate,
              const ui::Rect& startRect, bool keepAspectRatio, const ui::Rect& bounds = ui::Rect::largest());
  // A session dropped before its release gives the undo history back.
  ~DragSession() override;
  DragSession(const DragSession&) = delete;
  DragSession& operator=(const DragSession&) = delete;

  // The document view's entry, positions in window coordinates.
  void handlePointerEvent(const ui::PointerEvent& event);

  DraggableArea& area() const { return *area_; }
  const ui::Rect& startRect() const { return startRect_; }
  // Page space: for the current movement.
  const ui::Rect& rect() const { return rect_; }
  bool keepAspectRatio() const { return keepAspectRatio_; }
  int buttons() const { return buttons_; }
  // The movement since the press, in document units.
  ui::Offset delta() const { return delta_; }
  bool dragged() const { return delta_ != ui::Offset{}; }
  // A step threw: every later event is ignored.
  bool failed() const { return failed_; }

  // The rectangle of the area's drag for a movement, from startRect, going no
  // further past the bounds than startRect (movement_bounds.h).
  ui::Rect rectForDelta(ui::Offset delta) const;

 private:
  Editor& editor() const;
  ui::Offset toDocument(ui::Offset globalPoint) const;
  void startDrag(ui::Offset point, int buttons);
  void updateDrag(ui::Offset point);
  void endDrag(ui::Offset point);
  void pauseUndo();
  void resumeUndo();
  // The release or cancel: the history back, and the editor lets go.
  void finish();

  std::shared_ptr<DraggableArea> area_;
  Hook onDragEnd_;
  Hook onDragStart_;
  Hook onDragUpdate_;
  ui::Rect startRect_;
  ui::Rect rect_;
  bool keepAspectRatio_;
  ui::Rect bounds_;
  ui::Offset startPoint_;
  int buttons_ = 0;
  ui::Offset delta_;
  bool failed_ = false;
  // Held only while this session keeps it paused.
  std::shared_ptr<UndoManager> pausedUndoManager_;
};

}  // namespace folivra
