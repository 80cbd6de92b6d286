#pragma once

// Private to the embedding: turns Qt's input events into platform input.

#include <QtCore/QEvent>

#include "ui/embedding/platform_input.h"

namespace ui {

// What translation keeps between events of one window.
struct QtInputState {
  double pinchScale = 1;  // cumulative since the touch-pad pinch began
};

// Hands `event` to the matching handler; returns whether it was an input
// event of ours (key events: whether the handler took the key).
bool dispatchQtInput(QEvent& event, QtInputState& state, PlatformInputHandlers& handlers, Duration now);

}  // namespace ui
