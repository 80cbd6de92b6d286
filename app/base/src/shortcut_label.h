#pragma once

#include <string>
#include <vector>

#include "ui/services/logical_keyboard_key.h"

namespace folivra {

// The label a menu shows beside a command for its shortcut, on this platform.
std::string toPlatformLabel(const std::vector<ui::LogicalKeyboardKey>& keys);

// "Ctrl+Shift+S": Ctrl, Alt, Shift and Win in this order, then the one other
// key. Only the side-independent modifier keys count as modifiers.
std::string toWindowsLabel(const std::vector<ui::LogicalKeyboardKey>& keys);

}  // namespace folivra
