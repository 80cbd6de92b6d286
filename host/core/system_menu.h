#pragma once

#include <string_view>

#include "host/os/native_menu.h"

namespace gui {

// What the items of the window menu answer when chosen.
inline constexpr std::string_view kSystemMenuMinimize = "Minimize";
inline constexpr std::string_view kSystemMenuMaximize = "Maximize";
inline constexpr std::string_view kSystemMenuRestore = "Restore";
inline constexpr std::string_view kSystemMenuClose = "Close";

// The window menu of our frameless window: Minimize, Maximize (Restore when
// the window is maximised), a separator and Close. The labels are fixed
// English texts: the host has no translations of its own.
NativeMenu SystemMenu(bool maximized);

}  // namespace gui
