/*
 * Builds and paints the checkbox, radio button and switch. Each build resolves the arguments and
 * the theme into a small look struct, gives it to a matching painter and wraps that in an ink well
 * through paintedControl. The look is also what decides on repainting. No new value is stored
 * here: a tap calls the owner's callback, and the picture changes when the control is built again
 * with another value. A missing callback means disabled.
 */
#include "ui/material/toggleable.h"

#include "ui/material/ink_well.h"
#include "ui/material/theme.h"

namespace ui {

namespace {

// The square a selection control takes: 40 logical pixels, less at a
// compact density.
double controlExtent(const ThemeData& theme) { return 40 + 4 * theme.visualDensity.vertical; }

// The painted control in a round ink well that reports a tap (none when disabled).
WidgetRef paintedControl(Size size, std::shared_ptr<const CustomPainter> painter, std::function<void()> onTap) {
  return InkWell({
      .onTap = std::move(onTap),
      .circle = true,
      .child = SizedBox({.width = size.width, .height = size.height, .child = CustomPaint({.painter = std::move(painter)})}),
  });
}

// A painter that is fully described by the values it compares.
template <class Values>
class ValuesPainter : public CustomPainter {
 public:
  // Whatever paint() reads besides the size must be part of Values, or a change to it would not
  // cause a repaint.
  explicit ValuesPainter(Values values) : v(values) {}
  bool shouldRepaint(const CustomPainter& old) const override {
    // The cast is unchecked, so `old` must be a painter with the same Values type.
    return !(static_cast<const ValuesPainter&>(old).v == v);
  }
  Values v;
};

// An empty `value` is the mixed state.
struct CheckboxLook {
  std::optional<bool> value;
  Color fill, border, check;
  friend bool operator==(const CheckboxLook&, const CheckboxLook&) = default;
};

class CheckboxPainter : public ValuesPainter<CheckboxLook> {
 public:
  using ValuesPainter::ValuesPainter;
  void paint(Canvas& canvas, Size size) const override {
    // The box keeps its size and is centred in the room given: at an extent of 32 it starts at (32
    // - 18) / 2 = 7.
    constexpr double kEdge = 18;
    Rect box = Rect::fromLTWH((size.width - kEdge) / 2, (size.height - kEdge) / 2, kEdge, kEdge);
    // An empty optional does not equal false, so the mixed state goes on to the filled box below.
    if (v.value == false) {
      // A stroke is centred on its path, so moving the path in by half the width of 2 gives the
      // outline the same outer edge as the filled box.
      Rect inner = box.deflate(1);
      canvas.drawRRect(RRect::fromRectAndRadius(inner, Radius::circular(1)),
                       Paint{.color = v.border, .style = PaintingStyle::stroke, .strokeWidth = 2});
      return;
    }
    canvas.drawRRect(RRect::fromRectAndRadius(box, Radius::circular(1)), Paint{.color = v.fill});
    Paint mark{.color = v.check, .style = PaintingStyle::stroke, .strokeWidth = 2};
    Path path;
    // Tests whether there is a value, not whether it is true; false has already returned, so a
    // value here means checked.
    if (v.value) {
      path.moveTo(box.left + kEdge * 0.15, box.top + kEdge * 0.45);
      path.lineTo(box.left + kEdge * 0.4, box.top + kEdge * 0.7);
      path.lineTo(box.left + kEdge * 0.85, box.top + kEdge * 0.25);
    } else {
      path.moveTo(box.left + kEdge * 0.2, box.top + kEdge * 0.5);
      path.lineTo(box.left + kEdge * 0.8, box.top + kEdge * 0.5);
    }
    canvas.drawPath(path, mark);
  }
};

struct RadioLook {
  bool selected;
  Color color;
  friend bool operator==(const RadioLook&, const RadioLook&) = default;
};

class RadioPainter : public ValuesPainter<RadioLook> {
 public:
  using ValuesPainter::ValuesPainter;
  void paint(Canvas& canvas, Size size) const override {
    Offset center{size.width / 2, size.height / 2};
    // The stroke covers radii 6 to 8, so the ring is 16 across and leaves a gap of 1.5 around the
    // dot.
    canvas.drawCircle(center, 8 - 1, Paint{.color = v.color, .style = PaintingStyle::stroke, .strokeWidth = 2});
    if (v.selected) canvas.drawCircle(center, 4.5, Paint{.color = v.color});
  }
};

struct SwitchLook {
  bool value;
  Color thumb, track;
  friend bool operator==(const SwitchLook&, const SwitchLook&) = default;
};

class SwitchPainter : public ValuesPainter<SwitchLook> {
 public:
  using ValuesPainter::ValuesPainter;
  void paint(Canvas& canvas, Size size) const override {
    constexpr double kTrackWidth = 33, kTrackHeight = 14, kThumbRadius = 10;
    Rect track = Rect::fromLTWH((size.width - kTrackWidth) / 2, (size.height - kTrackHeight) / 2, kTrackWidth,
                                kTrackHeight);
    canvas.drawRRect(RRect::fromRectAndRadius(track, Radius::circular(kTrackHeight / 2)), Paint{.color = v.track});
    // The thumb sits on the centre of the track's rounded end. In a width of 59 the track runs
    // from 13 to 46, so the thumb's centre is at 20 when off and 39 when on, and it reaches 3 past
    // the track.
    Offset thumb{v.value ? track.right - kTrackHeight / 2 : track.left + kTrackHeight / 2, size.height / 2};
    Path outline;
    outline.addOval(Rect::fromLTWH(thumb.dx - kThumbRadius, thumb.dy - kThumbRadius, 2 * kThumbRadius, 2 * kThumbRadius));
    // Drawn before the thumb, which then covers the shadow's middle.
    canvas.drawShadow(outline, Colors::black, 1);
    canvas.drawCircle(thumb, kThumbRadius, Paint{.color = v.thumb});
  }
};

}  // namespace

WidgetRef Checkbox::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const bool enabled = bool(args.onChanged);
  // A two-state box never shows the mixed state.
  std::optional<bool> value = args.tristate ? args.value : std::optional<bool>(args.value.value_or(false));
  // The caller's colour wins over the checkbox theme's, which wins over the scheme's secondary.
  // Disabling changes fill and border but not the check mark.
  CheckboxLook look{
      .value = value,
      .fill = enabled ? args.activeColor.value_or(theme.toggleableActiveColor()) : theme.disabledColor,
      .border = enabled ? theme.checkboxTheme.unselectedColor.value_or(theme.unselectedWidgetColor)
                        : theme.disabledColor,
      .check = args.checkColor,
  };
  // At the compact density of -2 this is 40 - 8 = 32.
  double extent = controlExtent(theme);
  std::function<void()> onTap;
  if (enabled) {
    // Unchecked, checked, then (tristate) mixed, and round again.
    std::optional<bool> next = value == false ? std::optional<bool>(true)
                               : value == true && args.tristate ? std::nullopt
                                                                : std::optional<bool>(false);
    // Captures copies of the callback and the next value, so the tap does not depend on this
    // widget still existing.
    onTap = [onChanged = args.onChanged, next] { onChanged(next); };
  }
  return paintedControl({extent, extent}, std::make_shared<CheckboxPainter>(look), std::move(onTap));
}

WidgetRef detail::buildRadio(BuildContext& context, bool selected, std::function<void()> select,
                             std::optional<Color> activeColor) {
  // Read before `select` is moved into the control at the end.
  const bool enabled = bool(select);
  const ThemeData& theme = Theme::of(context);
  Color active = activeColor.value_or(theme.radioTheme.selectedFillColor.value_or(theme.colorScheme.secondary));
  // Disabled is tested first, so a disabled radio button that is selected still shows its dot, in
  // the disabled colour.
  Color color = !enabled   ? theme.disabledColor
                : selected ? active
                           : theme.radioTheme.unselectedColor.value_or(theme.unselectedWidgetColor);
  double extent = controlExtent(theme);
  return paintedControl({extent, extent}, std::make_shared<RadioPainter>(RadioLook{selected, color}), std::move(select));
}

WidgetRef Switch::build(BuildContext& context) const {
  const ThemeData& theme = Theme::of(context);
  const bool dark = theme.brightness == Brightness::dark;
  SwitchLook look{.value = args.value};
  // Disabled on and off share their colours; only the thumb's position tells them apart.
  if (!args.onChanged) {
    look.thumb = dark ? Color(0xFF424242) : Color(0xFFBDBDBD);
    look.track = dark ? Color(0x1AFFFFFF) : Color(0x1F000000);
  } else if (args.value) {
    // The last fallback is shared with the checkbox, so a fill set in the checkbox theme colours
    // switches too.
    look.thumb = args.activeColor.value_or(theme.switchTheme.selectedThumbColor.value_or(theme.toggleableActiveColor()));
    // Needs the thumb colour set just above: without a track colour in the theme, the track is the
    // thumb's colour at about half opacity.
    look.track = theme.switchTheme.selectedTrackColor.value_or(look.thumb.withAlpha(0x80));
  } else {
    look.thumb = dark ? Color(0xFFBDBDBD) : Color(0xFFFAFAFA);
    look.track = dark ? Color(0x4DFFFFFF) : Color(0x52000000);
  }
  std::function<void()> onTap;
  if (args.onChanged) onTap = [onChanged = args.onChanged, value = args.value] { onChanged(!value); };
  return paintedControl({59, 48 + 4 * theme.visualDensity.vertical}, std::make_shared<SwitchPainter>(look),
                        std::move(onTap));
}

}  // namespace ui
