#pragma once

#include <functional>
#include <string>

#include "ui/widgets/framework.h"

namespace folivra {

// A line thickness from 0 to 20 points on a slider whose first 30 % of
// travel covers 0 to 1 point, so that thin lines can be set finely and thick
// ones reached quickly. The owner keeps the value; every value reported
// during a move goes to onChanged, the final one to onChangeEnd.
class NonLinearSlider : public ui::StatelessWidget {
 public:
  static constexpr double kMaxValue = 20;
  // The share of the travel that covers 0 to 1 point.
  static constexpr double kKnee = 0.3;

  struct Args {
    ui::Key key;
    double value = 0;
    std::function<void(double)> onChanged;  // required
    std::function<void(double)> onChangeEnd;
  };
  explicit NonLinearSlider(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  // The slider position, 0 to 1, of a value in points. Values from 20 up
  // sit at the end; a value read from a document that is no number, or is
  // negative, sits at the start.
  static double positionOf(double value);
  // The value in points at a position; positions outside 0 to 1 (or NaN,
  // taken as the start) are clamped first. Not rounded.
  static double valueAt(double position);
};

// A titled panel with the slider and the value as "2.5 pt". The value is
// taken from the widget once; the pad follows the slider from then on.
class Sliderpad : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    std::string title;
    double width = 220;
    double value = 0;
    std::function<void(double)> onChanged;
    std::function<void(double)> onChangeEnd;
  };
  explicit Sliderpad(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class SliderpadState : public ui::State<Sliderpad> {
 public:
  double value() const { return value_; }
  void initState() override { value_ = widget().args.value; }
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  double value_ = 0;
};

}  // namespace folivra
