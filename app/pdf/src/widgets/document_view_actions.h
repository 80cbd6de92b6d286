#pragma once

#include "ui/widgets/actions.h"
#include "ui/widgets/shortcuts.h"

namespace folivra {

class Editor;

// The document view's key map: navigation keys to the toolkit's intents
// (activate, dismiss, focus moves, scrolling). The editing keys come from the
// window's shortcuts as the application's intents.
const ui::ShortcutMap& documentViewKeyMap();

// What the intents do inside the document view, nearest to the focus: on
// the editor and its viewport. Every action is always enabled. Page elements
// cannot be selected yet, so the arrow keys always scroll, and Tab and
// Delete have nothing to act on.
ui::ActionMap editorActions(Editor& editor);

}  // namespace folivra
