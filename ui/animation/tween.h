#pragma once

#include <cmath>
#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/animation/curves.h"
#include "ui/painting/lerp.h"

namespace ui {

// Turns an animation's progress (usually 0 to 1) into a value of type T.
template <class T>
class Animatable {
 public:
  virtual ~Animatable() = default;
  virtual T transform(double t) const = 0;
};

// A shared, immutable animatable; any animatable value converts into one,
// so compositions read `.tween = Tween<double>(0, 1)`.
template <class T>
class AnimatableRef {
 public:
  AnimatableRef() = default;
  template <class A>
    requires std::derived_from<std::remove_cvref_t<A>, Animatable<T>>
  AnimatableRef(A&& animatable) : ptr_(std::make_shared<const std::remove_cvref_t<A>>(std::forward<A>(animatable))) {}
  AnimatableRef(std::shared_ptr<const Animatable<T>> animatable) : ptr_(std::move(animatable)) {}

  // Without an animatable, progress itself when T is double, else T{}.
  T transform(double t) const {
    if (ptr_) return ptr_->transform(t);
    if constexpr (std::is_same_v<T, double>) return t;
    else return T{};
  }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  std::shared_ptr<const Animatable<T>> ptr_;
};

// A straight blend from begin to end, through lerp() of T.
template <class T>
class Tween : public Animatable<T> {
 public:
  Tween() = default;
  Tween(T begin, T end) : begin(std::move(begin)), end(std::move(end)) {}
  T transform(double t) const override {
    if (t == 0) return begin;
    if (t == 1) return end;
    return lerp(begin, end, t);
  }
  T begin{};
  T end{};
};

using ColorTween = Tween<Color>;

// Whole numbers, rounded to the nearest.
class IntTween : public Animatable<int> {
 public:
  IntTween(int begin, int end) : begin(begin), end(end) {}
  int transform(double t) const override { return int(std::lround(begin + (end - begin) * t)); }
  int begin, end;
};

// The same value throughout.
template <class T>
class ConstantTween : public Animatable<T> {
 public:
  explicit ConstantTween(T value) : value(std::move(value)) {}
  T transform(double) const override { return value; }
  T value;
};

// Progress through a curve.
class CurveTween : public Animatable<double> {
 public:
  explicit CurveTween(Curve curve) : curve(std::move(curve)) {}
  double transform(double t) const override { return curve.transform(t); }
  Curve curve;
};

// `inner` applied to the result of `outer`: chained(Tween(0, 100), CurveTween(easeIn)).
template <class T>
class ChainedTween : public Animatable<T> {
 public:
  ChainedTween(AnimatableRef<T> inner, AnimatableRef<double> outer) : inner(std::move(inner)), outer(std::move(outer)) {}
  T transform(double t) const override { return inner.transform(outer.transform(t)); }
  AnimatableRef<T> inner;
  AnimatableRef<double> outer;
};

template <class T>
struct TweenSequenceItem {
  AnimatableRef<T> tween;
  double weight = 1;
};

// Several animatables one after another, each over a share of the progress
// proportional to its weight. Items with a weight of zero or less take no
// share; a sequence without any weight gives the first item's start.
template <class T>
class TweenSequence : public Animatable<T> {
 public:
  explicit TweenSequence(std::vector<TweenSequenceItem<T>> items) : items_(std::move(items)) {
    double total = 0;
    for (const auto& item : items_) total += std::max(0.0, item.weight);
    double start = 0;
    for (const auto& item : items_) {
      double share = total > 0 ? std::max(0.0, item.weight) / total : 0;
      spans_.push_back({start, start + share});
      start += share;
    }
  }

  T transform(double t) const override {
    if (items_.empty()) return AnimatableRef<T>().transform(t);
    t = std::clamp(t, 0.0, 1.0);
    for (size_t i = 0; i < items_.size(); ++i) {
      const auto& [begin, end] = spans_[i];
      bool last = i + 1 == items_.size();
      if (end <= begin && !last) continue;
      if (t < end || last) return items_[i].tween.transform(end > begin ? (t - begin) / (end - begin) : 0.0);
    }
    return items_.back().tween.transform(1);
  }

 private:
  std::vector<TweenSequenceItem<T>> items_;
  std::vector<std::pair<double, double>> spans_;
};

}  // namespace ui
