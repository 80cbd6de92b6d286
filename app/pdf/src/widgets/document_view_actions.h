#pragma once

#include "ui/widgets/actions.h"

namespace folivra {

class Editor;

// What the intents of the standard key map (actions/standard_key_map.h)
// and the window's editing shortcuts do inside the document view, nearest
// to the focus: on the editor and its viewport. Every action is always enabled. Page elements
// cannot be selected yet, so the arrow keys always scroll, and Tab and
// Delete have nothing to act on.
ui::ActionMap editorActions(Editor& editor);

}  // namespace folivra
