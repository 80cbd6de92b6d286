#pragma once

// Private to the embedding: hands Qt's input events to the toolkit.

#include <QtCore/QEvent>

#include "ui/embedding/platform_input.h"
#include "ui/foundation/event_loop.h"
#include "ui/painting/geometry.h"

namespace ui {

class QtTextInputPlatform;
class WidgetsBinding;

// What translation keeps between events of one window.
struct QtInputState {
  int pointer = 0;        // the mouse's current contact; a new one at each press
  Offset lastPosition;    // for the deltas of moves
  double pinchScale = 1;  // cumulative since the touch-pad pinch began
  int pressed = 0;        // the buttons whose press was passed on and not yet released
};

// What events of the window go to.
struct QtInputTargets {
  WidgetsBinding& binding;
  QtTextInputPlatform& textInput;
  PlatformInputHandlers& handlers;
};

// Hands `event` to the toolkit: pointer events to the binding's gestures,
// keys to its focus manager and then, when no shortcut or handler took
// them, to the text input as typed text; input-method events to the text
// input; window focus to the handlers. Returns whether it was an input event
// of ours (key events: whether the toolkit took the key).
bool dispatchQtInput(QEvent& event, QtInputState& state, const QtInputTargets& targets, Duration now);

}  // namespace ui
