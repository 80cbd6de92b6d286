#pragma once

// Private to the embedding: Qt's key codes as logical keys.

#include <cstdint>
#include <optional>

#include "ui/services/logical_keyboard_key.h"

namespace ui {

// The logical key of a Qt key code; modifier keys get their side from the
// X11 scan code where there is one. None for keys the toolkit has no name
// for.
std::optional<LogicalKeyboardKey> logicalKeyFromQt(int qtKey, std::uint32_t nativeScanCode);

}  // namespace ui
