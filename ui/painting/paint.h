#pragma once

#include "ui/painting/color.h"

namespace ui {

enum class PaintingStyle { fill, stroke };
enum class StrokeCap { butt, round, square };
enum class StrokeJoin { miter, round, bevel };
// srcIn keeps the destination's coverage and takes the source colour.
enum class BlendMode { srcOver, srcIn, src, clear };

// How a shape is drawn: Paint{.color = c, .style = PaintingStyle::stroke, .strokeWidth = 2}.
struct Paint {
  Color color = Colors::black;
  PaintingStyle style = PaintingStyle::fill;
  double strokeWidth = 0;
  StrokeCap strokeCap = StrokeCap::butt;
  StrokeJoin strokeJoin = StrokeJoin::miter;
  BlendMode blendMode = BlendMode::srcOver;
  bool isAntiAlias = true;
};

enum class ClipOp { intersect, difference };

}  // namespace ui
