#pragma once

#include <functional>
#include <string>

namespace ui {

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

// The window's input that no toolkit layer takes by itself (pointer events
// go to the gesture binding, keys to the focus manager): the text input
// layer and the application install these. A missing handler drops that
// kind of input.
struct PlatformInputHandlers {
  std::function<void(const InputMethodData&)> onInputMethod;
  std::function<void(bool focused)> onWindowFocus;
};

}  // namespace ui
