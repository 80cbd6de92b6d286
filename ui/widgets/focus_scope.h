#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/widgets/focus_manager.h"
#include "ui/widgets/framework.h"

namespace ui {

// Puts a focus node into the focus tree at this place: under the node of the
// nearest Focus above (or the root scope). Without a `focusNode` the widget
// makes and owns one. Settings left unset keep the node's own.
class Focus : public StatefulWidget {
 public:
  struct Args {
    Key key;
    FocusNode* focusNode = nullptr;
    bool autofocus = false;
    FocusOnKeyEventCallback onKeyEvent;
    std::function<void(bool hasFocus)> onFocusChange;
    std::optional<bool> canRequestFocus;
    std::optional<bool> skipTraversal;
    std::optional<bool> descendantsAreFocusable;
    std::optional<bool> descendantsAreTraversable;
    std::string debugLabel;
    WidgetRef child;
  };
  explicit Focus(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;

  // The node of the nearest Focus (or FocusScope) above `context`; the caller
  // rebuilds when that changes. Null outside any.
  static FocusNode* maybeOf(BuildContext& context);
  // The same; the root scope outside any.
  static FocusNode& of(BuildContext& context);

  Args args;
  // Set by FocusScope: the node the widget makes is a scope.
  bool makesScope = false;
};

// A Focus whose node is a scope: it remembers its last focused descendant.
class FocusScope : public Focus {
 public:
  struct Args {
    Key key;
    FocusScopeNode* node = nullptr;
    bool autofocus = false;
    FocusOnKeyEventCallback onKeyEvent;
    std::function<void(bool hasFocus)> onFocusChange;
    std::optional<bool> canRequestFocus;
    std::optional<bool> skipTraversal;
    std::string debugLabel;
    WidgetRef child;
  };
  explicit FocusScope(Args args);
  // The nearest scope above `context`: its own scope for a node in one.
  static FocusScopeNode& of(BuildContext& context);
};

// Keeps everything below from taking the focus while `excluding`.
class ExcludeFocus : public StatelessWidget {
 public:
  struct Args {
    Key key;
    bool excluding = true;
    WidgetRef child;
  };
  explicit ExcludeFocus(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
