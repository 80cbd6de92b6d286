#pragma once

#include <functional>

namespace ui {

// The window's input that no toolkit layer takes by itself (pointer events
// go to the gesture binding, keys to the focus manager and then to the text
// input, input-method events to the text input). A missing handler drops
// that kind of input.
struct PlatformInputHandlers {
  std::function<void(bool focused)> onWindowFocus;
};

}  // namespace ui
