#pragma once

namespace folivra {

// The band along each edge of the frameless window, inside it, where a
// press resizes the window instead of reaching the content, in the window's
// logical pixels. Controls drawn at the window's edge stand clear of it.
inline constexpr double kWindowResizeBorderWidth = 8;

}  // namespace folivra
