/*
 * Draws a stack of centred translucent circles whose common scale follows one repeating animation
 * controller. Each tick of the controller calls setState, and build derives the diameters and the
 * opacity from the controller's current value, which is the only data that changes within a cycle.
 */
#include "controls/ripple_effect_animation.h"

#include <chrono>

#include "ui/animation/animation_controller.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/ticker_provider.h"

namespace folivra {

namespace {

constexpr ui::Color kRippleBlue{0xFF448AFF};  // red 68, green 138, blue 255
// The circles' diameters as parts of the largest one, smallest first.
constexpr double kRings[] = {0.1, 0.25, 0.5, 0.75, 1.0};

class RippleEffectAnimationWidgetState : public ui::TickerProviderStateMixin<ui::State<RippleEffectAnimationWidget>> {
 public:
  void initState() override {
    controller_.addListener([this] { setState(); });
    controller_.repeat();
  }
  void dispose() override { controller_.stop(); }

  ui::WidgetRef build(ui::BuildContext&) override {
    const double v = controller_.value();
    ui::Widgets circles;
    // The value runs from 0.5 to 1. With radius 100 the largest ring grows from 2 * 100 * 0.5 =
    // 100 to 200 across and the 0.25 ring from 25 to 50, while the opacity they share falls from
    // 0.5 to 0.
    for (double ring : kRings) circles.push_back(buildContainer(2 * widget().args.radius * v * ring, 1 - v));
    return ui::Stack({.alignment = ui::Alignment::center(), .clip = ui::Clip::none, .children = std::move(circles)});
  }

 private:
  static ui::WidgetRef buildContainer(double diameter, double opacity) {
    return ui::Container({
        .decoration = ui::BoxDecoration{.color = kRippleBlue.withOpacity(opacity), .shape = ui::BoxShape::circle},
        .width = diameter,
        .height = diameter,
    });
  }

  ui::AnimationController controller_{{
      .duration = std::chrono::seconds(3),
      .lowerBound = 0.5,
      .upperBound = 1.0,
      .vsync = this,
  }};
};

}  // namespace

std::unique_ptr<ui::StateBase> RippleEffectAnimationWidget::createState() const {
  return std::make_unique<RippleEffectAnimationWidgetState>();
}

}  // namespace folivra
