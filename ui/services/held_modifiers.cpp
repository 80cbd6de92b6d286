/*
 * Keeps one modifiers record for the whole process, replaced whole by each key event and reset
 * when forgotten.
 */
#include "ui/services/held_modifiers.h"

namespace ui {

namespace {

KeyModifiers& held() {
  static KeyModifiers modifiers;
  return modifiers;
}

bool isAnyOf(const LogicalKeyboardKey& key, const LogicalKeyboardKey& plain, const LogicalKeyboardKey& left,
             const LogicalKeyboardKey& right) {
  return key == plain || key == left || key == right;
}

}  // namespace

const KeyModifiers& heldModifiers() { return held(); }

void trackHeldModifiers(const KeyEvent& event) {
  using Key = LogicalKeyboardKey;
  // Lock states pass through from the event. The flag of the event's own key is then overridden:
  // controlLeft going down while the event still says control is false leaves control true, and
  // its release leaves it false.
  KeyModifiers now = event.modifiers;
  const bool down = event.isDownOrRepeat();
  const Key& key = event.logicalKey;
  if (isAnyOf(key, Key::shift, Key::shiftLeft, Key::shiftRight)) now.shift = down;
  if (isAnyOf(key, Key::control, Key::controlLeft, Key::controlRight)) now.control = down;
  if (isAnyOf(key, Key::alt, Key::altLeft, Key::altRight)) now.alt = down;
  if (isAnyOf(key, Key::meta, Key::metaLeft, Key::metaRight)) now.meta = down;
  held() = now;
}

void forgetHeldModifiers() { held() = {}; }

}  // namespace ui
