#pragma once

#include "host/os/cursor.h"

namespace gui {

// A pointer that stays where tests put it.
class FakeCursor final : public Cursor {
 public:
  Point at;
  Point position() const override { return at; }
};

}  // namespace gui
