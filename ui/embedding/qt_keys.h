#pragma once

// Private to the embedding: Qt's key codes as logical keys.

#include <cstdint>
#include <optional>

#include "ui/services/logical_keyboard_key.h"

namespace ui {

// What Qt tells of a pressed key.
struct QtKeyPress {
  int key = 0;
  // The X11 key code: the key's place on the keyboard.
  std::uint32_t nativeScanCode = 0;
  // The X11 key symbol of the active layout.
  std::uint32_t nativeVirtualKey = 0;
  // The key lies on the numeric keypad.
  bool keypad = false;
};

// The logical key of a Qt key press; modifier keys get their side from the
// X11 scan code where there is one. A letter of a layout that is not Latin
// (Cyrillic, Greek, Hebrew, Arabic) is named by that key's Latin letter, so
// that Control+letter shortcuts work under any layout. None for keys the
// toolkit has no name for.
std::optional<LogicalKeyboardKey> logicalKeyFromQt(const QtKeyPress& press);

}  // namespace ui
