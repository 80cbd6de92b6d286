#pragma once

#include <vector>

#include "host/os/cursor.h"

namespace gui {

// A pointer that stays where tests put it and keeps the shapes it was given.
class FakeCursor final : public Cursor {
 public:
  Point at;
  std::vector<CursorShape> shapes;
  Point position() const override { return at; }
  void setShape(CursorShape shape) override { shapes.push_back(shape); }
};

}  // namespace gui
