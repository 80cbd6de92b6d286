#pragma once

#include <optional>
#include <string>

#include "wire.h"

namespace zelk {

// Held keys of an "/Input" message. The application sends a bit set; the
// single values older applications send are the same bits, so both read
// right.
enum ModifierBit : int {
  kShift = 1,
  kControl = 2,
  kAlt = 4,
  kMeta = 8,
};

// One "/Input" message, pointer or key form.
struct InputEvent {
  enum Class { pointer = 1, key = 2 };
  enum Type { down = 0, up = 1, move = 2, enter = 3, exit = 4, keyDown = 7, keyUp = 8, typed = 9 };
  enum Button { primary = 0, middle = 1, secondary = 2, none = 255 };

  int inputClass = 0;
  int inputType = 0;
  int modifiers = 0;
  int button = none;
  double x = 0;  // view space, logical px
  double y = 0;
  int clickCount = 1;
  int keyCode = 0;
  std::string character;  // one grapheme cluster, UTF-8

  bool shift() const { return (modifiers & kShift) != 0; }
  bool control() const { return (modifiers & kControl) != 0; }
  bool alt() const { return (modifiers & kAlt) != 0; }
  bool meta() const { return (modifiers & kMeta) != 0; }
  // Control or Meta: the keys of edit shortcuts, which reach form fields
  // as their own messages instead.
  bool commandHeld() const { return control() || meta(); }

  // None when the message is neither a pointer nor a key input.
  static std::optional<InputEvent> parse(const Json& body);
};

}  // namespace zelk
