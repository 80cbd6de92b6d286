#pragma once

namespace ui {

// Whether a theme, or the desktop's colour scheme, is light or dark.
enum class Brightness { light, dark };

}  // namespace ui
