#pragma once

#include "host/os/geometry.h"

namespace gui {

// The system cursors the host shows for the engine.
enum class CursorShape {
  arrow,
  hand,
  ibeam,
  cross,
  wait,
  resizeLeftRight,
  resizeUpDown,
  resizeUpLeftDownRight,
  resizeUpRightDownLeft,
  move,
};

// The mouse pointer.
class Cursor {
 public:
  virtual ~Cursor() = default;

  // Where the pointer is, in screen pixels.
  virtual Point position() const = 0;
  // Shows that cursor over the window's content.
  virtual void setShape(CursorShape shape) = 0;
};

}  // namespace gui
