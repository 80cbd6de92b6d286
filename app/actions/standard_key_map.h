#pragma once

#include "ui/widgets/shortcuts.h"

namespace folivra {

// The key map of the views that move through their content by keyboard
// (the document view and the list engine): the toolkit's default keys
// (activate, dismiss, next and previous focus), the arrows as directional
// focus, Ctrl+arrows as line scrolls and Page Up/Down as page scrolls.
// Every entry repeats, ignores Num Lock and needs exactly its modifiers.
const ui::ShortcutMap& standardKeyMap();

}  // namespace folivra
