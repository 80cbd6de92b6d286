#pragma once

#include <optional>

#include "ui/painting/canvas.h"
#include "ui/painting/color.h"
#include "ui/painting/geometry.h"

namespace ui {

struct BorderSide {
  Color color = Colors::black;
  double width = 1;
  friend bool operator==(const BorderSide&, const BorderSide&) = default;
};

// Lines along the sides of a box; a side without a value is not drawn.
struct Border {
  std::optional<BorderSide> top;
  std::optional<BorderSide> right;
  std::optional<BorderSide> bottom;
  std::optional<BorderSide> left;

  static Border all(BorderSide side) { return {side, side, side, side}; }
  bool isUniform() const { return top == right && right == bottom && bottom == left; }
  EdgeInsets dimensions() const {
    auto w = [](const std::optional<BorderSide>& s) { return s ? s->width : 0.0; };
    return {w(left), w(top), w(right), w(bottom)};
  }
  friend bool operator==(const Border&, const Border&) = default;
};

enum class BoxShape { rectangle, circle };
enum class Clip { none, hardEdge, antiAlias };

// Fill, border and corner rounding of a box.
struct BoxDecoration {
  std::optional<Color> color;
  std::optional<Border> border;
  std::optional<BorderRadius> borderRadius;
  BoxShape shape = BoxShape::rectangle;
  friend bool operator==(const BoxDecoration&, const BoxDecoration&) = default;

  // The outline of the decorated box `rect`.
  Path outerPath(const Rect& rect) const;
  void paint(Canvas& canvas, const Rect& rect) const;
};

}  // namespace ui
