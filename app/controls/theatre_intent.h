#pragma once

#include <optional>

#include "ui/services/logical_keyboard_key.h"

namespace folivra {

// The keyboard commands a theatre can receive: those of its own key map and
// the application's editing shortcuts that reach it while it has focus. The
// view turns the toolkit's intents into these.
enum class TheatreIntentKind {
  activate,
  dismiss,
  nextFocus,
  previousFocus,
  directionalFocus,
  scrollByLine,
  scrollByPage,
  undo,
  redo,
  deleteSelection,
  cut,
  copy,
  paste,
};

enum class TraversalDirection { up, down, left, right };

struct TheatreIntent {
  TheatreIntentKind kind;
  // For directional focus and scrolling only.
  TraversalDirection direction = TraversalDirection::down;
  friend bool operator==(const TheatreIntent&, const TheatreIntent&) = default;
};

// The modifiers held with a key; a binding requires exactly its own.
struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

// The theatre's key map: the intent a key press (or repeat) raises, none for
// keys it does not bind. Num Lock plays no part.
std::optional<TheatreIntent> theatreIntentForKey(const ui::LogicalKeyboardKey& key, KeyModifiers modifiers);

// Whether a theatre has an action for the intent. Such an intent stops at
// the theatre whatever its action does; the others (previous focus,
// scrolling) go on to the enclosing screens.
bool isTheatreIntent(TheatreIntentKind kind);

}  // namespace folivra
