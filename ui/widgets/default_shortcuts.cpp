/*
 * Supplies the root key bindings and the focus-moving actions behind the two focus intents. The
 * key table is one shared object built on first use, while the action map is made anew on each
 * call.
 */
#include "ui/widgets/default_shortcuts.h"

namespace ui {

const ShortcutMap& defaultShortcuts() {
  using Key = LogicalKeyboardKey;
  static const ShortcutMap shortcuts{
      {Key::enter, makeIntent<ActivateIntent>()},
      {Key::numpadEnter, makeIntent<ActivateIntent>()},
      {Key::space, makeIntent<ActivateIntent>()},
      {Key::escape, makeIntent<DismissIntent>()},
      {Key::tab, makeIntent<NextFocusIntent>()},
      {{Key::tab, {.shift = true}}, makeIntent<PreviousFocusIntent>()},
  };
  return shortcuts;
}

ActionMap defaultActions() {
  return {
      bindAction<NextFocusIntent>(std::make_shared<NextFocusAction>()),
      bindAction<PreviousFocusIntent>(std::make_shared<PreviousFocusAction>()),
  };
}

}  // namespace ui
