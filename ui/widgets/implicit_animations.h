#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "ui/animation/animation_controller.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/stack_widgets.h"
#include "ui/widgets/ticker_provider.h"

// Widgets that animate to their new values by themselves whenever they are
// rebuilt with different ones, over `duration` along `curve`, and call
// `onEnd` when an animation ends:
//   AnimatedContainer({.duration = 200ms, .width = open ? 280.0 : 0.0, .child = ...})

namespace ui {

// One animated value: from where it stands to each new target.
template <class T>
class ImplicitTween {
 public:
  void start(const T& target) { tween_.emplace(target, target); }
  bool differs(const T& target) const { return !tween_ || !(tween_->end == target); }
  // From the value shown at `progress` to `target`.
  void rebase(const T& target, double progress) {
    if (!tween_) return start(target);
    tween_->begin = tween_->transform(progress);
    tween_->end = target;
  }
  T at(double progress) const { return tween_->transform(progress); }

 private:
  std::optional<Tween<T>> tween_;
};

// Walks the tweens of an implicitly animated state with their targets.
class TweenVisitor {
 public:
  enum class Step { start, check, rebase };
  TweenVisitor(Step step, double progress = 0) : step_(step), progress_(progress) {}

  template <class T>
  void operator()(ImplicitTween<T>& tween, const T& target) {
    switch (step_) {
      case Step::start: tween.start(target); break;
      case Step::check: changed_ = changed_ || tween.differs(target); break;
      case Step::rebase: tween.rebase(target, progress_); break;
    }
  }
  bool changed() const { return changed_; }

 private:
  Step step_;
  double progress_;
  bool changed_ = false;
};

// The state of an implicitly animated widget W, whose args hold `duration`,
// `curve` and `onEnd`. Subclasses list their tweens and targets in
// forEachTween() and build from progress(). When any target changes, every
// tween starts again from the value it shows, so all of them end together.
template <class W>
class ImplicitlyAnimatedState : public TickerProviderStateMixin<State<W>> {
 public:
  void initState() override {
    controller_.setDuration(this->widget().args.duration);
    controller_.addListener([this] { this->setState(); });
    controller_.addStatusListener([this](AnimationStatus status) {
      if (status == AnimationStatus::completed && this->widget().args.onEnd) this->widget().args.onEnd();
    });
    TweenVisitor start(TweenVisitor::Step::start);
    forEachTween(start);
  }
  void didUpdateWidget(const W& oldWidget) override {
    controller_.setDuration(this->widget().args.duration);
    TweenVisitor check(TweenVisitor::Step::check);
    forEachTween(check);
    if (!check.changed()) return;
    // The value shown now is the one the old curve gave.
    TweenVisitor rebase(TweenVisitor::Step::rebase, oldWidget.args.curve.transform(controller_.value()));
    forEachTween(rebase);
    controller_.forward(0.0);
  }

 protected:
  virtual void forEachTween(TweenVisitor& visit) = 0;
  double progress() const { return this->widget().args.curve.transform(controller_.value()); }

 private:
  AnimationController controller_{{.vsync = this}};
};

// A Container whose colour, decoration, size, padding, margin and alignment animate.
class AnimatedContainer : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::optional<Alignment> alignment;
    EdgeInsets padding;
    std::optional<Color> color;
    std::optional<BoxDecoration> decoration;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<BoxConstraints> constraints;  // applied as it is
    EdgeInsets margin;
    Clip clip = Clip::none;
    Duration duration{};
    Curve curve;
    std::function<void()> onEnd;
    WidgetRef child;
  };
  explicit AnimatedContainer(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

class AnimatedOpacity : public StatefulWidget {
 public:
  struct Args {
    Key key;
    double opacity = 1;
    Duration duration{};
    Curve curve;
    std::function<void()> onEnd;
    WidgetRef child;
  };
  explicit AnimatedOpacity(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

// A Positioned whose edges and size animate (an edge that is absent on one
// side of a change switches halfway).
class AnimatedPositioned : public StatefulWidget {
 public:
  struct Args {
    Key key;
    std::optional<double> left, top, right, bottom, width, height;
    Duration duration{};
    Curve curve;
    std::function<void()> onEnd;
    WidgetRef child;
  };
  explicit AnimatedPositioned(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

// A PhysicalModel whose colour, shadow colour and elevation animate (cards).
class AnimatedPhysicalModel : public StatefulWidget {
 public:
  struct Args {
    Key key;
    Color color = Colors::white;
    Color shadowColor = Colors::black;
    double elevation = 0;
    BoxShape shape = BoxShape::rectangle;
    BorderRadius borderRadius;
    Clip clip = Clip::none;
    Duration duration{};
    Curve curve;
    std::function<void()> onEnd;
    WidgetRef child;
  };
  explicit AnimatedPhysicalModel(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
