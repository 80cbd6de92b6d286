#include "ui/material/slider.h"

#include <algorithm>
#include <cmath>

#include "ui/material/theme.h"

namespace ui {

namespace {

struct SliderLook {
  double fraction;
  bool rtl;
  double trackHeight;
  Color active, inactive, thumb;
  friend bool operator==(const SliderLook&, const SliderLook&) = default;
};

class SliderPainter : public CustomPainter {
 public:
  explicit SliderPainter(SliderLook look) : v(look) {}
  void paint(Canvas& canvas, Size size) const override {
    constexpr double kThumbRadius = 10;
    const double left = Slider::kTrackInset, right = size.width - Slider::kTrackInset;
    if (right <= left) return;
    const double y = size.height / 2;
    const double thumbX = v.rtl ? right - v.fraction * (right - left) : left + v.fraction * (right - left);
    Rect track = Rect::fromLTRB(left, y - v.trackHeight / 2, right, y + v.trackHeight / 2);
    Radius round = Radius::circular(v.trackHeight / 2);
    canvas.drawRRect(RRect::fromRectAndRadius(track, round), Paint{.color = v.inactive});
    Rect active = v.rtl ? Rect::fromLTRB(thumbX, track.top, right, track.bottom)
                        : Rect::fromLTRB(left, track.top, thumbX, track.bottom);
    canvas.drawRRect(RRect::fromRectAndRadius(active, round), Paint{.color = v.active});
    Path thumb;
    thumb.addOval(Rect::fromLTWH(thumbX - kThumbRadius, y - kThumbRadius, 2 * kThumbRadius, 2 * kThumbRadius));
    canvas.drawShadow(thumb, Colors::black, 1);
    canvas.drawPath(thumb, Paint{.color = v.thumb});
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    return !(static_cast<const SliderPainter&>(old).v == v);
  }

 private:
  SliderLook v;
};

}  // namespace

double Slider::fraction() const {
  if (!(args.max > args.min) || std::isnan(args.value)) return 0;
  return std::clamp((args.value - args.min) / (args.max - args.min), 0.0, 1.0);
}

double Slider::valueAt(double f) const {
  if (!(args.max > args.min) || std::isnan(f)) return args.min;
  return args.min + std::clamp(f, 0.0, 1.0) * (args.max - args.min);
}

WidgetRef Slider::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const SliderThemeData& slider = theme.sliderTheme;
  const Color primary = theme.colorScheme.primary;
  SliderLook look{.fraction = fraction(),
                  .rtl = Directionality::of(context) == TextDirection::rtl,
                  .trackHeight = slider.trackHeight};
  if (args.onChanged) {
    look.active = args.activeColor.value_or(slider.activeTrackColor.value_or(primary));
    look.inactive = args.inactiveColor.value_or(slider.inactiveTrackColor.value_or(look.active.withOpacity(0.24)));
    look.thumb = slider.thumbColor.value_or(args.activeColor.value_or(primary));
  } else {
    const Color onSurface = theme.colorScheme.onSurface;
    look.active = onSurface.withOpacity(0.32);
    look.inactive = onSurface.withOpacity(0.12);
    look.thumb = Color::lerp(theme.colorScheme.surface, onSurface.withAlpha(255), 0.38);
  }
  const double height = 48 + 4 * theme.visualDensity.vertical;
  auto painter = std::make_shared<SliderPainter>(look);
  return LayoutBuilder({.builder = [height, painter](BuildContext&, const BoxConstraints& constraints) -> WidgetRef {
    // Where nothing bounds the width (in a row, say) the slider takes a usual width.
    double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 144;
    return CustomPaint({.painter = painter, .size = {width, height}});
  }});
}

}  // namespace ui
