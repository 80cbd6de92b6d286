#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "controls/theatre_controller.h"
#include "ui/gestures/multidrag.h"

namespace folivra {

// What a theatre needs of a running drag of its rows: the drag itself
// supplies the moves, the drop and the overlay entries that paint the
// dragged rows. It disposes itself when it is over, or when the theatre's
// animation ends.
template <class X>
class TheatreDragSession : public ui::Drag {
 public:
  // The dragged records; empty until the drag knows what it carries.
  virtual const std::vector<TheatreItemPtr<X>>& draggingItems() const = 0;
  // The pointer has moved past the drag's start threshold.
  virtual bool hasPerformedValidDrag() const = 0;
  // Where the dragged rows will land, in window coordinates.
  virtual void setDropTargetRect(const ui::Rect& rect) = 0;
  // The overlay entries follow the rows' new places (scrolling, stage frames).
  virtual void markEntriesNeedBuild() = 0;
  virtual void dispose() = 0;
};

// How a theatre starts a drag on one of its rows.
template <class X>
struct TheatreDragRequest {
  TheatreController<X>* controller = nullptr;
  ui::Offset globalPosition;
  TheatreItemPtr<X> item;
  // Called by the drag when it has disposed itself.
  std::function<void()> onDispose;
  // Called by the drag when the pointer has moved far enough.
  std::function<void()> onStart;
};

template <class X>
using TheatreDragFactory = std::function<std::shared_ptr<TheatreDragSession<X>>(TheatreDragRequest<X>)>;

}  // namespace folivra
