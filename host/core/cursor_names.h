#pragma once

#include <string_view>

#include "host/os/cursor.h"

namespace gui {

// The cursor for a name the engine chose; names are compared exactly, and an
// unknown name gives the arrow.
CursorShape CursorShapeForName(std::string_view name);

}  // namespace gui
