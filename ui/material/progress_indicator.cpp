/*
 * Builds a bar and a ring that show progress, each as a painter holding its own copy of colours,
 * value and phase. The build methods settle the colours from the arguments and the theme; in the
 * painters, the presence of a value decides between a measured fill and a segment placed by the
 * phase. No timer runs here: movement comes from rebuilding with another phase, which
 * shouldRepaint notices.
 */
#include "ui/material/progress_indicator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ui/material/theme.h"

namespace ui {

namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The widget's own colour comes first, then the indicator theme's, then the scheme's primary.
Color progressColor(BuildContext& context, std::optional<Color> color) {
  const ThemeData& theme = Theme::of(context);
  return color.value_or(theme.progressIndicatorTheme.color.value_or(theme.colorScheme.primary));
}

// A bad value (NaN, out of range) shows as empty or full, never as garbage.
double clampedValue(double value) { return std::isnan(value) ? 0 : std::clamp(value, 0.0, 1.0); }

class LinearPainter : public CustomPainter {
 public:
  LinearPainter(Color color, Color background, std::optional<double> value, double phase)
      : color_(color), background_(background), value_(value), phase_(phase) {}
  void paint(Canvas& canvas, Size size) const override {
    canvas.drawRect(Rect::fromLTWH(0, 0, size.width, size.height), Paint{.color = background_});
    double start = 0, end = 0;
    if (value_) {
      end = clampedValue(*value_) * size.width;
    } else {
      // A segment a third of the width long that travels with the phase.
      const double segment = size.width / 3;
      // The segment starts and ends its trip just outside the bar, so going from phase 1 back to 0
      // shows no jump. At width 300 it is 100 long, and its start runs from -100 at phase 0
      // through 100 at 0.5 to 300 at 1.
      start = clampedValue(phase_) * (size.width + segment) - segment;
      end = start + segment;
    }
    // Trims the part of the segment that lies outside the bar. At phase 0 or 1 nothing is left and
    // the test below skips the drawing.
    start = std::max(start, 0.0);
    end = std::min(end, size.width);
    if (end > start) canvas.drawRect(Rect::fromLTRB(start, 0, end, size.height), Paint{.color = color_});
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    auto& o = static_cast<const LinearPainter&>(old);
    return o.color_ != color_ || o.background_ != background_ || o.value_ != value_ || o.phase_ != phase_;
  }

 private:
  Color color_, background_;
  std::optional<double> value_;
  double phase_;
};

// Approximates the arc with straight lines. The radius comes from the width alone, so the bounds
// are expected to be square.
Path arc(Rect bounds, double startTurns, double sweepTurns) {
  Path path;
  // 96 lines make a full turn, so a quarter takes 24. The minimum of two keeps a very short sweep
  // from becoming a single line.
  const int steps = std::max(2, int(std::ceil(std::abs(sweepTurns) * 96)));
  const Offset center = bounds.center();
  const double radius = bounds.width() / 2;
  for (int i = 0; i <= steps; ++i) {
    // Turns count clockwise from twelve o'clock.
    double angle = 2 * std::numbers::pi * (startTurns + sweepTurns * i / steps) - std::numbers::pi / 2;
    double x = center.dx + radius * std::cos(angle), y = center.dy + radius * std::sin(angle);
    if (i == 0) path.moveTo(x, y);
    else path.lineTo(x, y);
  }
  return path;
}

class CircularPainter : public CustomPainter {
 public:
  CircularPainter(Color color, std::optional<Color> background, std::optional<double> value, double phase,
                  double strokeWidth)
      : color_(color), background_(background), value_(value), phase_(phase), strokeWidth_(strokeWidth) {}
  void paint(Canvas& canvas, Size size) const override {
    // A stroke is centred on its path, so the ring moves in by half the stroke. For size 36 and
    // stroke 4 it spans 2 to 34, and its outer edge just touches the box.
    const double inset = strokeWidth_ / 2;
    Rect ring = Rect::fromLTWH(inset, inset, size.width - strokeWidth_, size.height - strokeWidth_);
    // A stroke as wide as the box or wider leaves no ring to draw.
    if (ring.width() <= 0) return;
    if (background_) canvas.drawOval(ring, Paint{.color = *background_, .style = PaintingStyle::stroke, .strokeWidth = strokeWidth_});
    // A measured arc begins at the top, while the other kind begins at the phase: at 0.5 it runs
    // from six to nine o'clock.
    double start = value_ ? 0 : clampedValue(phase_);
    double sweep = value_ ? clampedValue(*value_) : 0.25;
    if (sweep <= 0) return;
    // Butt caps end a measured arc exactly at its value; square caps would add half a stroke width
    // at both ends.
    canvas.drawPath(arc(ring, start, sweep), Paint{.color = color_,
                                                   .style = PaintingStyle::stroke,
                                                   .strokeWidth = strokeWidth_,
                                                   .strokeCap = value_ ? StrokeCap::butt : StrokeCap::square});
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    auto& o = static_cast<const CircularPainter&>(old);
    return o.color_ != color_ || o.background_ != background_ || o.value_ != value_ || o.phase_ != phase_ ||
           o.strokeWidth_ != strokeWidth_;
  }

 private:
  Color color_;
  std::optional<Color> background_;
  std::optional<double> value_;
  double phase_, strokeWidth_;
};

}  // namespace

WidgetRef LinearProgressIndicator::build(BuildContext& context) const {
  Color color = progressColor(context, args.color);
  // The infinite preferred width lets the bar fill what its parent allows, while the minimum
  // height keeps it visible under loose constraints.
  return ConstrainedBox({
      .constraints = BoxConstraints{0, kUnbounded, args.minHeight, kUnbounded},
      .child = CustomPaint({
          .painter = std::make_shared<LinearPainter>(color, args.backgroundColor.value_or(color.withOpacity(0.24)),
                                                     args.value, args.phase),
          .size = Size{kUnbounded, args.minHeight},
      }),
  });
}

WidgetRef CircularProgressIndicator::build(BuildContext& context) const {
  // Equal width and height give the painter the square that arc() relies on, unless the parent
  // forces another size.
  return SizedBox({
      .width = args.size,
      .height = args.size,
      .child = CustomPaint({
          .painter = std::make_shared<CircularPainter>(progressColor(context, args.color), args.backgroundColor,
                                                       args.value, args.phase, args.strokeWidth),
      }),
  });
}

}  // namespace ui
