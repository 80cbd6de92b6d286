#pragma once

#include "ui/widgets/focus_manager.h"

namespace folivra {

// The keyboard commands a theatre hands its owner: those of the standard
// key map that the theatre takes, and the application's editing shortcuts
// that reach it while it has focus. The theatre's actions turn the
// toolkit's and the application's intents into these.
enum class TheatreIntentKind {
  activate,
  dismiss,
  nextFocus,
  directionalFocus,
  undo,
  redo,
  deleteSelection,
  cut,
  copy,
  paste,
};

struct TheatreIntent {
  TheatreIntentKind kind;
  // For directional focus only.
  ui::TraversalDirection direction = ui::TraversalDirection::down;
  friend bool operator==(const TheatreIntent&, const TheatreIntent&) = default;
};

}  // namespace folivra
