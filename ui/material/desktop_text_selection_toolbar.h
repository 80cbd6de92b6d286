#pragma once

#include <functional>

#include "ui/widgets/framework.h"

namespace ui {

// The desktop text-selection toolbar: one row of Cut, Copy, Paste and
// Select all, labelled with the toolkit's own texts (MaterialLocalizations).
// A button without a callback is shown disabled and takes no click. The
// desktop handles that go with it have no size and draw nothing: whoever
// shows them gives them their touch target.
class DesktopTextSelectionToolbar : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::function<void()> onCut;
    std::function<void()> onCopy;
    std::function<void()> onPaste;
    std::function<void()> onSelectAll;
  };
  explicit DesktopTextSelectionToolbar(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
