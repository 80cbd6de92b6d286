/*
 * Turns a value into a thumb position on a track, and pointer positions back into values. The
 * displayed value belongs to the owner: gestures report a new one through onChanged, and the thumb
 * moves once the widget is rebuilt with it. Build settles colours and direction for the painter,
 * then a layout builder picks the width that drawing and pointer mapping share.
 */
#include "ui/material/slider.h"

#include <algorithm>
#include <cmath>

#include "ui/material/theme.h"
#include "ui/widgets/gesture_detector.h"

namespace ui {

namespace {

// The fraction counts from the reading start, not from the left; the painter mirrors it when rtl
// is set.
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
    // Between the insets there is no room for a track, so nothing is drawn, not even the thumb.
    if (right <= left) return;
    const double y = size.height / 2;
    // With left at 20 and right at 220, a fraction of 0.25 puts the thumb at 70, or at 170 when
    // reading right to left.
    const double thumbX = v.rtl ? right - v.fraction * (right - left) : left + v.fraction * (right - left);
    Rect track = Rect::fromLTRB(left, y - v.trackHeight / 2, right, y + v.trackHeight / 2);
    Radius round = Radius::circular(v.trackHeight / 2);
    canvas.drawRRect(RRect::fromRectAndRadius(track, round), Paint{.color = v.inactive});
    Rect active = v.rtl ? Rect::fromLTRB(thumbX, track.top, right, track.bottom)
                        : Rect::fromLTRB(left, track.top, thumbX, track.bottom);
    // Painted over the full-length inactive track; the thumb then hides the rounded end beneath
    // it.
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
  // Written as a negated comparison so that NaN bounds are refused along with an empty or reversed
  // range, which would otherwise divide by zero or flip the scale.
  if (!(args.max > args.min) || std::isnan(args.value)) return 0;
  // From 10 to 30, a value of 15 gives 0.25 and a value of 40 is held at 1.
  return std::clamp((args.value - args.min) / (args.max - args.min), 0.0, 1.0);
}

// The inverse of fraction(): from 10 to 30, 0.25 gives 15. Clamping makes a pointer dragged past
// the track's end report the limit.
double Slider::valueAt(double f) const {
  if (!(args.max > args.min) || std::isnan(f)) return args.min;
  return args.min + std::clamp(f, 0.0, 1.0) * (args.max - args.min);
}

namespace {

class SliderState : public State<Slider> {
 public:
  WidgetRef build(BuildContext& context) override;

 private:
  // The last value reported while the pointer is down, for the end.
  double reported_ = 0;
};

}  // namespace

std::unique_ptr<StateBase> Slider::createState() const { return std::make_unique<SliderState>(); }

WidgetRef SliderState::build(BuildContext& context) {
  const Slider::Args& args = widget().args;
  const ThemeData& theme = Theme::of(context);
  const SliderThemeData& style = theme.sliderTheme;
  const Color primary = theme.colorScheme.primary;
  SliderLook look{.fraction = widget().fraction(),
                  .rtl = Directionality::of(context) == TextDirection::rtl,
                  .trackHeight = style.trackHeight};
  if (args.onChanged) {
    look.active = args.activeColor.value_or(style.activeTrackColor.value_or(primary));
    // Derived from the active colour already chosen, so setting activeColor alone tints both parts
    // of the track.
    look.inactive = args.inactiveColor.value_or(style.inactiveTrackColor.value_or(look.active.withOpacity(0.24)));
    look.thumb = style.thumbColor.value_or(args.activeColor.value_or(primary));
  } else {
    const Color onSurface = theme.colorScheme.onSurface;
    look.active = onSurface.withOpacity(0.32);
    look.inactive = onSurface.withOpacity(0.12);
    // Blended with the surface colour, because a translucent thumb would let the track under it
    // show through.
    look.thumb = Color::lerp(theme.colorScheme.surface, onSurface.withAlpha(255), 0.38);
  }
  // Each density step changes the height by 4: a density of -2 gives 40 instead of 48.
  const double height = 48 + 4 * theme.visualDensity.vertical;
  auto painter = std::make_shared<SliderPainter>(look);
  return LayoutBuilder({.builder = [this, look, height, painter](BuildContext&, const BoxConstraints& constraints) -> WidgetRef {
    // Where nothing bounds the width (in a row, say) the slider takes a usual width.
    const double width = std::isfinite(constraints.maxWidth) ? constraints.maxWidth : 144;
    WidgetRef track = CustomPaint({.painter = painter, .size = {width, height}});
    const Slider& slider = widget();
    if (!slider.args.onChanged) return track;
    // The value under a point of the track (the thumb follows the pointer).
    auto valueAtX = [slider, width, rtl = look.rtl](double x) {
      // Undoes the painter's thumb placement using the same inset. The lower bound of 1 avoids
      // dividing by zero or a negative length in a very narrow slider.
      double f = (x - Slider::kTrackInset) / std::max(1.0, width - 2 * Slider::kTrackInset);
      return slider.valueAt(rtl ? 1 - f : f);
    };
    auto onChanged = [this, report = slider.args.onChanged](double value) {
      // Stored before reporting, so that onChangeEnd gets the value this gesture produced even if
      // the owner has not rebuilt the slider with it.
      reported_ = value;
      report(value);
    };
    auto onChangeEnd = [this, end = slider.args.onChangeEnd] {
      if (end) end(reported_);
    };
    // Both gestures report a change before their end, which onChangeEnd needs for reported_ to be
    // current. A drag reports from its start, so the value jumps to the pointer at once.
    return GestureDetector({
        .onTapUp = [valueAtX, onChanged, onChangeEnd](const TapUpDetails& d) {
          onChanged(valueAtX(d.localPosition.dx));
          onChangeEnd();
        },
        .onHorizontalDragStart = [valueAtX, onChanged](const DragStartDetails& d) { onChanged(valueAtX(d.localPosition.dx)); },
        .onHorizontalDragUpdate = [valueAtX, onChanged](const DragUpdateDetails& d) { onChanged(valueAtX(d.localPosition.dx)); },
        .onHorizontalDragEnd = [onChangeEnd](const DragEndDetails&) { onChangeEnd(); },
        .behavior = HitTestBehavior::opaque,
        .dragWithoutSlop = true,
        .child = track,
    });
  }});
}

}  // namespace ui
