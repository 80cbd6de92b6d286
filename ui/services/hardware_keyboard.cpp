/*
 * Keeps a set of held logical keys up to date from the key events passed in, and updates or clears
 * the separate modifiers record in the same calls.
 */
#include "ui/services/hardware_keyboard.h"

#include "ui/services/held_modifiers.h"

namespace ui {

HardwareKeyboard& HardwareKeyboard::instance() {
  static HardwareKeyboard keyboard;
  return keyboard;
}

void HardwareKeyboard::handleKeyEvent(const KeyEvent& event) {
  trackHeldModifiers(event);
  // Repeats insert a key already in the set, and erasing an absent key does nothing, so neither
  // needs a check.
  if (event.isDownOrRepeat())
    pressed_.insert(event.logicalKey);
  else
    pressed_.erase(event.logicalKey);
}

void HardwareKeyboard::clearState() {
  forgetHeldModifiers();
  pressed_.clear();
}

bool HardwareKeyboard::isShiftPressed() const {
  return isLogicalKeyPressed(LogicalKeyboardKey::shiftLeft) || isLogicalKeyPressed(LogicalKeyboardKey::shiftRight) ||
         isLogicalKeyPressed(LogicalKeyboardKey::shift);
}

}  // namespace ui
