#pragma once

#include <string>
#include <string_view>

#include "ui/painting/geometry.h"

namespace folivra {

// The list engine's log lines, under one tag whatever its item type.
void logTheatreWarning(std::string_view text);
// Not printed at the usual log level; kept for tracing animations.
void logTheatreDebug(std::string_view text);
// Also reported as an error with the current stack.
void logTheatreError(std::string_view text);

// A rectangle as log lines show it: "Rect.fromLTRB(left, top, right, bottom)".
std::string describeRect(const ui::Rect& rect);

}  // namespace folivra
