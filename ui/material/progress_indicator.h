#pragma once

#include <optional>

#include "ui/widgets/basic.h"

namespace ui {

// A bar that fills from the start as `value` goes from 0 to 1. Without a
// value it shows that work goes on without saying how far (a segment that
// moves once the animation layer drives it; `phase` places it meanwhile).
class LinearProgressIndicator : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::optional<double> value;
    std::optional<Color> color;            // the theme's progress colour when unset
    std::optional<Color> backgroundColor;  // the colour at 24 % when unset
    double minHeight = 4;
    double phase = 0;  // 0..1: where an indeterminate segment sits
  };
  explicit LinearProgressIndicator(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// A ring that closes clockwise from the top as `value` goes from 0 to 1;
// without a value a quarter arc at `phase` of a turn.
class CircularProgressIndicator : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::optional<double> value;
    std::optional<Color> color;
    std::optional<Color> backgroundColor;  // none when unset
    double strokeWidth = 4;
    double size = 36;
    double phase = 0;
  };
  explicit CircularProgressIndicator(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

}  // namespace ui
