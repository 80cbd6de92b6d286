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
// the editor and its viewport. Every action is always enabled. With an
// element selected the arrows nudge it, Tab selects the next one of its
// store and Delete deletes it; without one the arrows scroll a line, and Tab
// and Delete do nothing.
ui::ActionMap editorActions(Editor& editor);

}  // namespace folivra
