#pragma once

#include <optional>

#include "ui/widgets/basic.h"

namespace ui {

// A raised panel in the theme's card colour with rounded corners and a
// shadow that grows with its elevation.
class Card : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::optional<Color> color;  // the theme's card colour when unset
    double elevation = 1;
    BorderRadius borderRadius = BorderRadius::circular(4);
    EdgeInsets margin = EdgeInsets::all(4);
    Clip clip = Clip::none;
    WidgetRef child;
  };
  explicit Card(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// A thin horizontal line in the middle of a band `height` tall.
class Divider : public StatelessWidget {
 public:
  struct Args {
    Key key;
    double height = 16;
    double thickness = 1;
    double indent = 0;
    double endIndent = 0;
    std::optional<Color> color;  // the theme's divider colour when unset
  };
  explicit Divider(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// The same, vertical: `width` is the band, `indent` the top margin.
class VerticalDivider : public StatelessWidget {
 public:
  using Args = Divider::Args;
  explicit VerticalDivider(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
