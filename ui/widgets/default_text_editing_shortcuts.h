#pragma once

#include "ui/widgets/shortcuts.h"

namespace ui {

// The desktop keys of text editing, bound to the text-editing intents:
// Backspace and Delete (with Ctrl by word, with Alt to the line's edge),
// the arrows (with Shift extending, Ctrl by word, Alt to the line's or the
// text's edge), Home and End (with Ctrl to the text's edge), Ctrl+A, C, X,
// V, Z and Ctrl+Shift+Z. Space and Enter (either one) stop here unconsumed,
// so that the input method types them and no enclosing binding sees them.
class DefaultTextEditingShortcuts : public StatelessWidget {
 public:
  struct Args {
    Key key;
    WidgetRef child;
  };
  explicit DefaultTextEditingShortcuts(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;

  static const ShortcutMap& shortcuts();

  Args args;
};

}  // namespace ui
