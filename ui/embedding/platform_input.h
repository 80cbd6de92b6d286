#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/foundation/event_loop.h"

namespace ui {

// Input as the window reports it, before the toolkit's gesture and focus
// layers interpret it. Positions are logical pixels in the window.

enum class PointerDeviceKind { mouse, touch, stylus, trackpad };

enum class PointerChange {
  add,            // the pointer entered the window
  remove,         // the pointer left the window
  hover,          // moved with no button down
  down,
  move,           // moved with a button down
  up,
  cancel,
  scroll,         // a wheel or two-finger scroll; see scrollDelta
  panZoomStart,   // a touch-pad pinch begins
  panZoomUpdate,  // see scale (cumulative since the start)
  panZoomEnd,
};

// Buttons as a bit mask.
enum PointerButtons : std::uint32_t {
  kPrimaryButton = 1,
  kSecondaryButton = 2,
  kMiddleButton = 4,
  kBackButton = 8,
  kForwardButton = 16,
};

// Modifier keys held during an event, as a bit mask.
enum KeyModifiers : std::uint32_t {
  kShiftModifier = 1,
  kControlModifier = 2,
  kAltModifier = 4,
  kMetaModifier = 8,
};

struct PointerData {
  Duration timeStamp{0};
  PointerChange change = PointerChange::hover;
  PointerDeviceKind kind = PointerDeviceKind::mouse;
  int device = 0;
  double x = 0, y = 0;
  std::uint32_t buttons = 0;
  std::uint32_t modifiers = 0;
  double scrollDeltaX = 0, scrollDeltaY = 0;  // logical pixels; positive scrolls down/right
  double scale = 1;                           // pan-zoom: cumulative scale
};

enum class KeyChange { down, repeat, up };

struct KeyData {
  Duration timeStamp{0};
  KeyChange change = KeyChange::down;
  int qtKey = 0;                // the window system's key code (Qt::Key values)
  std::uint32_t scanCode = 0;   // the physical key
  std::uint32_t modifiers = 0;
  std::string character;        // UTF-8 text the key types, if any
};

// Text from the input method: the composing text (preedit) with its caret,
// or committed text that replaces `replaceLength` UTF-16 units starting
// `replaceStart` units from the caret.
struct InputMethodData {
  std::string commit;
  std::string preedit;
  int preeditCursor = 0;
  int replaceStart = 0;
  int replaceLength = 0;
};

// Where the window delivers its input; the toolkit's input layers install
// their entries here. A missing handler drops that kind of input. A key
// handler returns whether the key was handled (unhandled keys may go on to
// the host).
struct PlatformInputHandlers {
  std::function<void(const PointerData&)> onPointer;
  std::function<bool(const KeyData&)> onKey;
  std::function<void(const InputMethodData&)> onInputMethod;
  std::function<void(bool focused)> onWindowFocus;
};

}  // namespace ui
