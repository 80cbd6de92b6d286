/*
 * Looks the name up by a linear search through a small constant table of pairs, in which several
 * names may share one shape.
 */
#include "host/core/cursor_names.h"

#include <array>
#include <utility>

namespace gui {

CursorShape CursorShapeForName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, CursorShape>, 11> kShapes = {{
      {"pointer", CursorShape::hand},
      {"hand", CursorShape::hand},
      {"text", CursorShape::ibeam},
      {"ibeam", CursorShape::ibeam},
      {"crosshair", CursorShape::cross},
      {"wait", CursorShape::wait},
      {"resizeLeftRight", CursorShape::resizeLeftRight},
      {"resizeUpDown", CursorShape::resizeUpDown},
      {"resizeUpLeftDownRight", CursorShape::resizeUpLeftDownRight},
      {"resizeUpRightDownLeft", CursorShape::resizeUpRightDownLeft},
      {"move", CursorShape::move},
  }};
  for (const auto& [known, shape] : kShapes) {
    if (known == name) return shape;
  }
  // A null name from the engine also ends here: ConnectionImpl::OnCursor passes it as "", which
  // matches no entry.
  return CursorShape::arrow;
}

}  // namespace gui
