/*
 * Holds a minimum and a maximum for each axis and turns a wished-for size into an allowed one. The
 * factories build ranges, the queries test them, and the other methods return sizes or changed
 * copies, so a value can be passed down and adapted without affecting its source. An infinite
 * maximum means that the axis is unbounded.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/painting/geometry.h"

namespace ui {

// The sizes a parent allows its child: a range of widths and of heights.
struct BoxConstraints {
  double minWidth = 0;
  double maxWidth = kInfinity;
  double minHeight = 0;
  double maxHeight = kInfinity;

  static constexpr BoxConstraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  // A missing side stays free: tightFor(50) fixes the width at 50 and allows heights from 0 to
  // infinity.
  static BoxConstraints tightFor(std::optional<double> width = {}, std::optional<double> height = {}) {
    return {width.value_or(0), width.value_or(kInfinity), height.value_or(0), height.value_or(kInfinity)};
  }
  static constexpr BoxConstraints loose(Size s) { return {0, s.width, 0, s.height}; }
  // The minimums are infinite too; enforce() with a finite outer range turns both bounds into the
  // outer maximum.
  static constexpr BoxConstraints expand() { return {kInfinity, kInfinity, kInfinity, kInfinity}; }

  // A minimum above the maximum also counts as tight.
  bool hasTightWidth() const { return minWidth >= maxWidth; }
  bool hasTightHeight() const { return minHeight >= maxHeight; }
  bool isTight() const { return hasTightWidth() && hasTightHeight(); }
  bool hasBoundedWidth() const { return maxWidth < kInfinity; }
  bool hasBoundedHeight() const { return maxHeight < kInfinity; }

  // The inner max keeps the bounds in the order std::clamp requires, so a minimum above the
  // maximum wins. Without an argument this gives the largest width, infinite when unbounded.
  double constrainWidth(double w = kInfinity) const { return std::clamp(w, minWidth, std::max(minWidth, maxWidth)); }
  double constrainHeight(double h = kInfinity) const {
    return std::clamp(h, minHeight, std::max(minHeight, maxHeight));
  }
  Size constrain(Size s) const { return {constrainWidth(s.width), constrainHeight(s.height)}; }
  // Fits `s` in while keeping its proportions where the bounds allow.
  Size constrainSizeAndAttemptToPreserveAspectRatio(Size s) const;
  Size biggest() const { return {constrainWidth(), constrainHeight()}; }
  Size smallest() const { return {constrainWidth(0), constrainHeight(0)}; }
  bool isSatisfiedBy(Size s) const {
    return s.width >= minWidth && s.width <= maxWidth && s.height >= minHeight && s.height <= maxHeight;
  }

  BoxConstraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
  BoxConstraints deflate(const EdgeInsets& e) const;
  // These constraints moved inside `outer` as far as each bound allows.
  BoxConstraints enforce(const BoxConstraints& outer) const;
  BoxConstraints tighten(std::optional<double> width = {}, std::optional<double> height = {}) const;
  BoxConstraints widthConstraints() const { return {minWidth, maxWidth, 0, kInfinity}; }
  BoxConstraints heightConstraints() const { return {0, kInfinity, minHeight, maxHeight}; }

  friend bool operator==(const BoxConstraints&, const BoxConstraints&) = default;
};

}  // namespace ui
