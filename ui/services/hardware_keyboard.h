#pragma once

#include <set>

#include "ui/services/key_event.h"

namespace ui {

// The logical keys held down in the window, for input that has no key
// state of its own (a click that Shift alone turns into a selection).
// Fed with every key event before it is dispatched, and emptied when the
// window loses the keyboard, since the releases then go to another window.
// Loop thread only.
class HardwareKeyboard {
 public:
  static HardwareKeyboard& instance();

  // Follows one key event; the modifiers record follows it too.
  void handleKeyEvent(const KeyEvent& event);
  void clearState();

  const std::set<LogicalKeyboardKey>& logicalKeysPressed() const { return pressed_; }
  bool isLogicalKeyPressed(const LogicalKeyboardKey& key) const { return pressed_.contains(key); }
  // Either Shift key.
  bool isShiftPressed() const;

 private:
  std::set<LogicalKeyboardKey> pressed_;
};

}  // namespace ui
