#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/animation/curves.h"
#include "ui/animation/tween.h"
#include "ui/foundation/change_notifier.h"

namespace ui {

enum class AnimationStatus {
  dismissed,  // stopped at the start
  forward,    // running towards the end
  reverse,    // running towards the start
  completed,  // stopped at the end
};

// A value that changes over time, with a status. Listeners (Listenable)
// hear every change of the value; status listeners hear status changes.
template <class T>
class Animation : public virtual Listenable {
 public:
  virtual T value() const = 0;
  virtual AnimationStatus status() const = 0;
  virtual ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) = 0;
  virtual void removeStatusListener(ListenerId id) = 0;

  bool isDismissed() const { return status() == AnimationStatus::dismissed; }
  bool isCompleted() const { return status() == AnimationStatus::completed; }
  bool isAnimating() const { return status() == AnimationStatus::forward || status() == AnimationStatus::reverse; }
};

// An animation derived from a parent: listeners and status are the parent's.
// The parent must outlive it.
template <class T>
class DerivedAnimation : public Animation<T> {
 public:
  explicit DerivedAnimation(const Animation<double>& parent) : parent_(const_cast<Animation<double>*>(&parent)) {}
  const Animation<double>& parent() const { return *parent_; }
  AnimationStatus status() const override { return parent_->status(); }
  ListenerId addListener(std::function<void()> listener) override { return parent_->addListener(std::move(listener)); }
  void removeListener(ListenerId id) override { parent_->removeListener(id); }
  ListenerId addStatusListener(std::function<void(AnimationStatus)> listener) override {
    return parent_->addStatusListener(std::move(listener));
  }
  void removeStatusListener(ListenerId id) override { parent_->removeStatusListener(id); }

 private:
  Animation<double>* parent_;
};

// The parent's value through a curve; while the parent runs in reverse,
// through `reverseCurve` when one is given.
class CurvedAnimation : public DerivedAnimation<double> {
 public:
  struct Args {
    const Animation<double>* parent = nullptr;
    Curve curve;
    std::optional<Curve> reverseCurve;
  };
  explicit CurvedAnimation(Args args) : DerivedAnimation(*args.parent), args_(std::move(args)) {}
  double value() const override {
    double t = parent().value();
    bool backwards = args_.reverseCurve && parent().status() == AnimationStatus::reverse;
    return (backwards ? *args_.reverseCurve : args_.curve).transform(t);
  }

 private:
  Args args_;
};

// The parent's value through an animatable: animation.drive(Tween<Color>(a, b)).
template <class T>
class AnimatedValue : public DerivedAnimation<T> {
 public:
  AnimatedValue(const Animation<double>& parent, AnimatableRef<T> animatable)
      : DerivedAnimation<T>(parent), animatable_(std::move(animatable)) {}
  T value() const override { return animatable_.transform(this->parent().value()); }

 private:
  AnimatableRef<T> animatable_;
};

template <class T>
AnimatedValue<T> drive(const Animation<double>& parent, AnimatableRef<T> animatable) {
  return AnimatedValue<T>(parent, std::move(animatable));
}

// An animation that never changes.
template <class T>
class AlwaysStoppedAnimation : public Animation<T> {
 public:
  explicit AlwaysStoppedAnimation(T value) : value_(std::move(value)) {}
  T value() const override { return value_; }
  AnimationStatus status() const override { return AnimationStatus::forward; }
  ListenerId addListener(std::function<void()>) override { return ListenerId{0}; }
  void removeListener(ListenerId) override {}
  ListenerId addStatusListener(std::function<void(AnimationStatus)>) override { return ListenerId{0}; }
  void removeStatusListener(ListenerId) override {}

 private:
  T value_;
};

}  // namespace ui
