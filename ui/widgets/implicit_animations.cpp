/*
 * Supplies the states behind the implicitly animated widgets. Each state lists its tweens with
 * their targets in forEachTween(), which the base class walks to start them, to check for changes
 * and to rebase them. While the controller runs, every tick rebuilds the widget, and build()
 * samples the tweens at progress(). A tween read in build() must also be visited in
 * forEachTween(), because at() dereferences a value that only a visit fills in.
 */
#include "ui/widgets/implicit_animations.h"

namespace ui {

namespace {

class AnimatedContainerState : public ImplicitlyAnimatedState<AnimatedContainer> {
 protected:
  // One changed target restarts all seven tweens. If width is halfway from 0 to 280 when its
  // target returns to 0, it runs from 140 to 0, and the others also set out from the values they
  // show.
  void forEachTween(TweenVisitor& visit) override {
    const auto& a = widget().args;
    visit(alignment_, a.alignment);
    visit(padding_, a.padding);
    visit(color_, a.color);
    visit(decoration_, a.decoration);
    visit(width_, a.width);
    visit(height_, a.height);
    visit(margin_, a.margin);
  }
  WidgetRef build(BuildContext&) override {
    // Constraints, clip and child come straight from the args, so a change to them shows at once
    // and starts no animation.
    const auto& a = widget().args;
    double p = progress();
    return Container({
        .alignment = alignment_.at(p),
        .padding = padding_.at(p),
        .color = color_.at(p),
        .decoration = decoration_.at(p),
        .width = width_.at(p),
        .height = height_.at(p),
        .constraints = a.constraints,
        .margin = margin_.at(p),
        .clip = a.clip,
        .child = a.child,
    });
  }

 private:
  // The tween types must match the Args fields exactly, optional included, since the visitor
  // deduces one T from both.
  ImplicitTween<std::optional<Alignment>> alignment_;
  ImplicitTween<EdgeInsets> padding_;
  ImplicitTween<std::optional<Color>> color_;
  ImplicitTween<std::optional<BoxDecoration>> decoration_;
  ImplicitTween<std::optional<double>> width_, height_;
  ImplicitTween<EdgeInsets> margin_;
};

class AnimatedOpacityState : public ImplicitlyAnimatedState<AnimatedOpacity> {
 protected:
  // Retargeting to 0 while 0.25 is shown fades from 0.25, without a jump.
  void forEachTween(TweenVisitor& visit) override { visit(opacity_, widget().args.opacity); }
  WidgetRef build(BuildContext&) override {
    return Opacity({.opacity = opacity_.at(progress()), .child = widget().args.child});
  }

 private:
  ImplicitTween<double> opacity_;
};

class AnimatedPositionedState : public ImplicitlyAnimatedState<AnimatedPositioned> {
 protected:
  // Absent edges are visited as well, so that one which appears later already has a tween to start
  // from.
  void forEachTween(TweenVisitor& visit) override {
    const auto& a = widget().args;
    visit(left_, a.left);
    visit(top_, a.top);
    visit(right_, a.right);
    visit(bottom_, a.bottom);
    visit(width_, a.width);
    visit(height_, a.height);
  }
  WidgetRef build(BuildContext&) override {
    double p = progress();
    return Positioned({.left = left_.at(p),
                       .top = top_.at(p),
                       .right = right_.at(p),
                       .bottom = bottom_.at(p),
                       .width = width_.at(p),
                       .height = height_.at(p),
                       .child = widget().args.child});
  }

 private:
  ImplicitTween<std::optional<double>> left_, top_, right_, bottom_, width_, height_;
};

class AnimatedPhysicalModelState : public ImplicitlyAnimatedState<AnimatedPhysicalModel> {
 protected:
  // Shape and clip aren't listed, so they switch at once, whereas the border radius animates along
  // with the colours and elevation.
  void forEachTween(TweenVisitor& visit) override {
    const auto& a = widget().args;
    visit(color_, a.color);
    visit(shadowColor_, a.shadowColor);
    visit(elevation_, a.elevation);
    visit(borderRadius_, a.borderRadius);
  }
  WidgetRef build(BuildContext&) override {
    const auto& a = widget().args;
    double p = progress();
    return PhysicalModel({.color = color_.at(p),
                          .shadowColor = shadowColor_.at(p),
                          .elevation = elevation_.at(p),
                          .shape = a.shape,
                          .borderRadius = borderRadius_.at(p),
                          .clip = a.clip,
                          .child = a.child});
  }

 private:
  ImplicitTween<Color> color_, shadowColor_;
  ImplicitTween<double> elevation_;
  ImplicitTween<BorderRadius> borderRadius_;
};

}  // namespace

// A new state has empty tweens; initState() has to run before the first build to give them their
// targets.
std::unique_ptr<StateBase> AnimatedContainer::createState() const { return std::make_unique<AnimatedContainerState>(); }
std::unique_ptr<StateBase> AnimatedOpacity::createState() const { return std::make_unique<AnimatedOpacityState>(); }
std::unique_ptr<StateBase> AnimatedPositioned::createState() const { return std::make_unique<AnimatedPositionedState>(); }
std::unique_ptr<StateBase> AnimatedPhysicalModel::createState() const {
  return std::make_unique<AnimatedPhysicalModelState>();
}

}  // namespace ui
