/*
 * Rebuilds a Theme from data interpolated at the animation's current progress, passing the child
 * through unchanged.
 */
#include "ui/material/animated_theme.h"

#include "ui/widgets/implicit_animations.h"

namespace ui {

namespace {

class AnimatedThemeState : public ImplicitlyAnimatedState<AnimatedTheme> {
 public:
  WidgetRef build(BuildContext&) override {
    return Theme({.data = data_.at(progress()), .child = widget().args.child});
  }

 protected:
  // Offers the theme as the value to animate; build() reads the same tween.
  void forEachTween(TweenVisitor& visit) override { visit(data_, widget().args.data); }

 private:
  ImplicitTween<ThemeData> data_;
};

}  // namespace

std::unique_ptr<StateBase> AnimatedTheme::createState() const { return std::make_unique<AnimatedThemeState>(); }

}  // namespace ui
