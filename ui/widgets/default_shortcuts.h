#pragma once

#include "ui/widgets/actions.h"
#include "ui/widgets/shortcuts.h"

namespace ui {

// The keys every application has, bound at its root below its own
// shortcuts: Enter, numeric-pad Enter and Space activate the focused
// control; Escape dismisses the top route; Tab and Shift+Tab move the focus
// to the next and the previous control. Widgets that use these keys
// themselves (text fields, document views) handle them first.
const ShortcutMap& defaultShortcuts();

// The actions that go with them at the root: focus traversal. Activation is
// the focused control's own action and dismissal the top route's.
ActionMap defaultActions();

}  // namespace ui
