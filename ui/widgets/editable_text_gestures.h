#pragma once

#include <functional>

#include "ui/widgets/framework.h"
#include "ui/widgets/key.h"

namespace ui {

// The pointer gestures of an editable text, carried out on the EditableText
// that `editableKey` names: a click takes the focus and places the caret, a
// click with Shift held extends the selection, a double click selects the
// word, a mouse drag selects from where it started.
class EditableTextGestures : public StatelessWidget {
 public:
  struct Args {
    Key key;
    GlobalKey editableKey;
    // After a click has placed the caret.
    std::function<void()> onTap;
    WidgetRef child;
  };
  explicit EditableTextGestures(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
