#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/rendering/box_constraints.h"
#include "ui/widgets/framework.h"

namespace ui {
template <class T>
class Future;
}  // namespace ui

namespace folivra {

// The push button of dialogs and tool bars: a label, an icon or both on a
// small card. Without onPressed it is disabled; an active one is the
// accent-coloured choice of its row. A press with a debugLabel leaves the
// breadcrumb "btn_" + label before the action runs.
class MyButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::function<void()> onPressed;
    bool active = false;
    std::optional<std::string> debugLabel;
    std::optional<double> elevation;  // unset: 1
    std::optional<double> fontSize;   // unset: the theme's large label size
    std::optional<double> height;
    // The least width: a label that does not fit grows the button.
    std::optional<double> width;
    std::optional<std::string> icon;  // an icon name of the application's set
    double iconSize = 16;
    // Only without a width.
    ui::EdgeInsets innerPadding = ui::EdgeInsets::symmetric(16, 12);
    std::optional<std::string> label;
    ui::EdgeInsets outerMargin = ui::EdgeInsets::all(4);
    std::optional<std::string> tooltip;
    bool vertical = true;  // icon above the label; else left of it
    // Takes the keyboard focus once shown, so that Enter or Space presses
    // it: the default choice of a dialog.
    bool autofocus = false;
  };
  explicit MyButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  static constexpr ui::Color kAccent{0xFF3069FE};
  // Kept on each side of the label of a button given a width.
  static constexpr double kFixedWidthLabelMargin = 8;
};

// A compact icon-only button of bars: no card, no background, and no
// keyboard focus unless asked for.
class MyIconButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    ui::WidgetRef icon;
    // Kept for callers; the icon always sits centred in 24 × 24.
    double iconSize = 16;
    ui::EdgeInsets padding = ui::EdgeInsets::all(8);
    ui::Alignment alignment = ui::Alignment::center();
    std::optional<double> borderRadius;  // unset: 6
    std::function<void()> onPressed;     // none: disabled
    std::optional<std::string> tooltip;
    std::optional<ui::BoxConstraints> constraints;  // unset: at least 24 × 24
    std::optional<std::string> debugLabel;
    // A bar's button leaves the focus where the user works (the document, a
    // field). One that is the only way to its action takes it: Tab reaches
    // it, and Enter or Space presses it.
    bool focusable = false;
  };
  explicit MyIconButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// A flat text button; it never takes the keyboard focus.
class MyTextButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    ui::EdgeInsets padding = ui::EdgeInsets::symmetric(8, 6);
    ui::WidgetRef child;
    std::function<void()> onPressed;  // none: disabled
    std::optional<std::string> debugLabel;
  };
  explicit MyTextButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// A tile that shows whether it is the chosen one; a selected tile ignores
// clicks. Nothing is traced.
class SelectableButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    ui::WidgetRef child;  // as a rule an icon over a caption
    bool selected = false;
    std::function<void()> onTap;
    double width = 72;
    double height = 76;
  };
  explicit SelectableButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// A control whose tap opens a native menu. The host passes the press that
// closes an open menu on to the control under it before the menu has gone:
// on the control that opened the menu, that click only closes it, as a
// toggle does, rather than opening the menu again.
class NativeMenuToggle : public ui::StatefulWidget {
 public:
  struct Args {
    // Shows the menu; the menu counts as open until the future completes.
    // None leaves the control without a tap.
    std::function<ui::Future<void>()> showMenu;
    // The control, given what its tap runs (empty without `showMenu`).
    std::function<ui::WidgetRef(std::function<void()> onTap)> builder;
  };
  explicit NativeMenuToggle(Args args) : StatefulWidget({}), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
