#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/widgets/framework.h"

namespace folivra {

// The text button of the home pages. A hidden one takes no space; a
// disabled one shows but cannot be pressed.
class HomeButton : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string label;
    double width = 96;
    bool active = false;
    bool visible = true;
    bool enabled = true;
    std::function<void()> onPressed;
  };
  explicit HomeButton(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// The title row of a home section: a tag, an optional grey note after it,
// and the actions at the right end.
class HomeSectionHeader : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::string label;
    std::optional<std::string> subLabel;
    ui::Widgets actions;
  };
  explicit HomeSectionHeader(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// The shaded body of a home section, its child centred; without a height it
// takes the height it is given.
class HomeSectionBody : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    std::optional<double> height;
    ui::WidgetRef child;
  };
  explicit HomeSectionBody(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

// The sections of one home page, top to bottom, in the page's fixed width.
class HomeSectionContainer : public ui::StatelessWidget {
 public:
  static constexpr double kWidth = 600;
  struct Args {
    ui::Key key;
    ui::Widgets children;
  };
  explicit HomeSectionContainer(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
