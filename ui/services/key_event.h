#pragma once

#include <string>

#include "ui/foundation/event_loop.h"
#include "ui/services/logical_keyboard_key.h"

namespace ui {

// The modifier state reported with a key event. Lock states are carried but
// shortcuts ignore them.
struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
  bool numLock = false;
  bool capsLock = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

enum class KeyEventType { down, repeat, up };

// One physical key press, auto-repeat or release. Modifier keys report their
// side-specific logical key (`controlLeft`); `modifiers` is the state with
// which the event arrived.
struct KeyEvent {
  KeyEventType type = KeyEventType::down;
  LogicalKeyboardKey logicalKey = LogicalKeyboardKey::space;
  KeyModifiers modifiers;
  // The text the key types, when any (UTF-8).
  std::string character;
  Duration timeStamp{0};

  bool isDownOrRepeat() const { return type != KeyEventType::up; }
};

// What a key handler did with an event: `handled` stops it; `ignored` passes it
// on to the next handler up; `skipRemainingHandlers` stops it without
// consuming it, so it goes back to the platform.
enum class KeyEventResult { handled, ignored, skipRemainingHandlers };

}  // namespace ui
