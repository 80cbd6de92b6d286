#pragma once

#include "ui/widgets/actions.h"

namespace folivra {

class Editor;

// What the intents of the standard key map (actions/standard_key_map.h)
// and the window's editing shortcuts do inside the document view, nearest
// to the focus: on the editor and its viewport. Every action is always
// enabled. With an element selected the arrows nudge it, Tab selects the next
// one of its store and Delete deletes it; without one the arrows scroll a
// line, and Tab and Delete do nothing.
ui::ActionMap editorActions(Editor& editor);

}  // namespace folivra
