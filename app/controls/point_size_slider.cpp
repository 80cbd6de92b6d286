/*
 * Maps a line thickness to slider travel in two straight pieces and back, and wraps that slider in
 * a titled pad that shows the value. positionOf and valueAt are inverses between 0 and 20 points,
 * so a position reported by ui::Slider becomes points before a callback sees it. The pad's state
 * holds the current value: a move updates it, which redraws label and slider, and then goes on to
 * the owner.
 */
#include "controls/point_size_slider.h"

#include <algorithm>
#include <cmath>

#include "controls/point_value.h"
#include "controls/section_header.h"
#include "ui/material/slider.h"
#include "ui/widgets/basic.h"

namespace folivra {

double NonLinearSlider::positionOf(double value) {
  // std::clamp would let NaN through, as its comparisons with NaN are false.
  if (std::isnan(value)) return 0;
  value = std::min(value, kMaxValue);
  // 0.5 pt sits at 0.15, and 10.5 pt at 0.3 + 0.7 * 9.5 / 19 = 0.65, which valueAt turns back into
  // 10.5. Both pieces give 0.3 at 1 pt, so the thumb does not jump there.
  const double position = value <= 1 ? kKnee * value : kKnee + (1 - kKnee) * (value - 1) / (kMaxValue - 1);
  return std::clamp(position, 0.0, 1.0);
}

double NonLinearSlider::valueAt(double position) {
  if (std::isnan(position)) return 0;
  position = std::clamp(position, 0.0, 1.0);
  return position <= kKnee ? position / kKnee : 1 + (kMaxValue - 1) * (position - kKnee) / (1 - kKnee);
}

ui::WidgetRef NonLinearSlider::build(ui::BuildContext&) const {
  std::function<void(double)> onChangeEnd;
  if (args.onChangeEnd) onChangeEnd = [report = args.onChangeEnd](double position) { report(valueAt(position)); };
  return ui::Slider({
      .value = positionOf(args.value),
      .min = 0,
      .max = 1,
      .onChanged = [report = args.onChanged](double position) {
        if (report) report(valueAt(position));
      },
      .onChangeEnd = std::move(onChangeEnd),
  });
}

std::unique_ptr<ui::StateBase> Sliderpad::createState() const { return std::make_unique<SliderpadState>(); }

ui::WidgetRef SliderpadState::build(ui::BuildContext&) {
  return ui::Container({
      .padding = ui::EdgeInsets::symmetric(0, 16),
      .width = widget().args.width,
      .child = ui::Column({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
          .children = {
              UISectionHeader({
                  .title = widget().args.title,
                  .trailing = ui::Text(formatPointValue(value_),
                                       {.style = {.color = ui::Colors::white.withOpacity(0.7), .fontSize = 12}}),
              }),
              NonLinearSlider({
                  .value = value_,
                  .onChanged = [this](double value) {
                    // Stored first, so that value() already returns the new value inside the
                    // owner's callback.
                    setState([&] { value_ = value; });
                    if (widget().args.onChanged) widget().args.onChanged(value);
                  },
                  .onChangeEnd = [this](double value) {
                    if (widget().args.onChangeEnd) widget().args.onChangeEnd(value);
                  },
              }),
          },
      }),
  });
}

}  // namespace folivra
