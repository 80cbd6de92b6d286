#pragma once

#include <string_view>

namespace folivra {

// The list engine's log lines, under one tag whatever its item type.
void logTheatreWarning(std::string_view text);
// Also reported as an error with the current stack.
void logTheatreError(std::string_view text);

}  // namespace folivra
