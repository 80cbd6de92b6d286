#pragma once

#include "host/os/geometry.h"

namespace gui {

// The mouse pointer.
class Cursor {
 public:
  virtual ~Cursor() = default;

  // Where the pointer is, in screen pixels.
  virtual Point position() const = 0;
};

}  // namespace gui
