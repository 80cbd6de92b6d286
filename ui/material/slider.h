#pragma once

#include <functional>
#include <optional>

#include "ui/widgets/basic.h"

namespace ui {

// A continuous slider between `min` and `max` as wide as it may be. The
// owner keeps the value: onChanged reports each new value while the thumb
// is dragged (or where the track is clicked), onChangeEnd the value when
// the drag ends (the last value reported). Without onChanged
// the slider is disabled. In a right-to-left context the minimum is on the
// right.
class Slider : public StatefulWidget {
 public:
  struct Args {
    Key key;
    double value = 0;
    double min = 0;
    double max = 1;
    std::function<void(double)> onChanged;
    std::function<void(double)> onChangeEnd;
    std::optional<Color> activeColor;
    std::optional<Color> inactiveColor;
  };
  explicit Slider(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;

  // Where `value` lies between min and max, from 0 to 1; 0 for an empty or
  // reversed range and for NaN.
  double fraction() const;
  // The value at `fraction` of the way, for the drag that sets it.
  double valueAt(double fraction) const;

  // The horizontal room kept free at each end so the thumb's halo fits.
  static constexpr double kTrackInset = 24;

  Args args;
};

}  // namespace ui
