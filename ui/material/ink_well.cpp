/*
 * Draws the ink of a pressable area and runs its animations. Pointer, focus and keyboard callbacks
 * change the state's flags and its two controllers, whose listeners rebuild the well as they
 * advance; build packs the result into a look, and the painter compares looks to decide whether to
 * repaint. A press resets the fade and starts the spread, and a release starts the fade, so taps
 * and keyboard activation share one press-then-release order.
 */
#include "ui/material/ink_well.h"

#include <algorithm>
#include <cmath>

#include "ui/animation/animation_controller.h"
#include "ui/material/theme.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/intents.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/ticker_provider.h"

namespace ui {

namespace {

constexpr auto kSplashSpread = std::chrono::milliseconds(300);
constexpr auto kSplashFade = std::chrono::milliseconds(200);

// A snapshot of what the painter needs. The defaulted equality covers every field, so a field
// added here takes part in shouldRepaint without further work.
struct InkLook {
  BorderRadius borderRadius;
  bool circle = false;
  Color splashColor;
  std::optional<Color> overlay;  // hover, focus or highlight tint
  std::optional<Offset> splashCenter;
  double splashProgress = 0;  // 0..1 of the spread
  double splashOpacity = 0;
  friend bool operator==(const InkLook&, const InkLook&) = default;
};

class InkPainter : public CustomPainter {
 public:
  explicit InkPainter(InkLook look) : v(look) {}
  void paint(Canvas& canvas, Size size) const override {
    Rect bounds = Rect::fromLTWH(0, 0, size.width, size.height);
    Path shape;
    if (v.circle) shape.addOval(bounds);
    else shape.addRRect(RRect{bounds, v.borderRadius});
    // The ripple's circle reaches past the well's edges, so it is clipped to the shape; save and
    // restore keep that clip from affecting later drawing.
    canvas.save();
    canvas.clipPath(shape);
    if (v.overlay) canvas.drawRect(bounds, Paint{.color = *v.overlay});
    if (v.splashCenter && v.splashOpacity > 0) {
      // The ripple grows until it covers the farthest corner.
      const Offset c = *v.splashCenter;
      double reach = 0;
      for (Offset corner : {bounds.topLeft(), Offset{bounds.right, bounds.top}, Offset{bounds.left, bounds.bottom},
                            Offset{bounds.right, bounds.bottom}}) {
        // In a well of 100 by 40 pressed at (20, 10), the farthest corner is (100, 40), which
        // gives hypot(80, 30), a reach of about 85.4.
        reach = std::max(reach, std::hypot(corner.dx - c.dx, corner.dy - c.dy));
      }
      // The opacity scales the colour's own alpha: an alpha of 100 at opacity 0.5 is drawn with
      // 50.
      Color color = v.splashColor.withAlpha(int(std::lround(v.splashColor.alpha() * v.splashOpacity)));
      canvas.drawCircle(c, reach * v.splashProgress, Paint{.color = color});
    }
    canvas.restore();
  }
  bool shouldRepaint(const CustomPainter& old) const override { return !(static_cast<const InkPainter&>(old).v == v); }

 private:
  InkLook v;
};

class InkWellState : public TickerProviderStateMixin<State<InkWell>> {
 public:
  void initState() override {
    spread_.addListener([this] { setState(); });
    fade_.addListener([this] { setState(); });
  }

  WidgetRef build(BuildContext& context) override {
    const auto& args = widget().args;
    const ThemeData& theme = Theme::of(context);
    const bool enabled = bool(args.onTap);
    InkLook look{.borderRadius = args.borderRadius, .circle = args.circle,
                 .splashColor = args.splashColor.value_or(theme.splashColor)};
    // The flags can be set while onTap is missing, as hover is tracked either way, so a disabled
    // well has to ignore them here.
    if (enabled) {
      if (pressed_) look.overlay = args.highlightColor.value_or(theme.highlightColor);
      else if (focused_) look.overlay = args.focusColor.value_or(theme.focusColor);
      else if (hovered_) look.overlay = args.hoverColor.value_or(theme.hoverColor);
      // splashCenter_ is never cleared; a finished fade is what ends the ripple. While the press
      // is held the fade stays at 0 and the ripple at full opacity.
      if (splashCenter_ && fade_.value() < 1) {
        look.splashCenter = splashCenter_;
        look.splashProgress = spread_.value();
        look.splashOpacity = 1 - fade_.value();
      }
    }
    WidgetRef ink = CustomPaint({.painter = std::make_shared<InkPainter>(look), .child = args.child});
    if (enabled) {
      ink = GestureDetector({
          .onTapDown = [this](const TapDownDetails& d) { press(d.localPosition); },
          .onTap = [this] { release(true); },
          .onTapCancel = [this] { release(false); },
          .behavior = HitTestBehavior::opaque,
          .child = ink,
      });
    }
    WidgetRef well = Focus({
        .focusNode = args.focusNode,
        .autofocus = args.autofocus,
        .onFocusChange = [this](bool focused) { setState([&] { focused_ = focused; }); },
        .canRequestFocus = enabled,
        .child = MouseRegion({
            .onEnter = [this](const PointerEvent&) { hover(true); },
            .onExit = [this](const PointerEvent&) { hover(false); },
            .cursor = enabled ? args.mouseCursor : MouseCursor::defer,
            .child = ink,
        }),
    });
    if (enabled) {
      // A focused well is pressed from the keyboard too (Enter or Space
      // where the shortcuts map them), with a ripple from its middle. The
      // actions sit above the well's focus, where the lookup from the
      // focused well starts.
      auto activate = [this](const auto&) {
        Size size = this->context().size();
        press({size.width / 2, size.height / 2});
        // With no hold between press and release, both animations run together: the fade is over
        // after 200 ms, before the 300 ms spread completes.
        release(true);
      };
      well = Actions({.actions = {onIntent<ActivateIntent>(activate), onIntent<ButtonActivateIntent>(activate)},
                      .child = well});
    }
    return well;
  }

 private:
  // onHover is told about the pointer even when the well is disabled.
  void hover(bool hovered) {
    setState([&] { hovered_ = hovered; });
    if (widget().args.onHover) widget().args.onHover(hovered);
  }
  void press(Offset position) {
    setState([&] {
      pressed_ = true;
      splashCenter_ = position;
    });
    // Without the reset, a press after an earlier ripple would find the fade still at 1 and show
    // no splash until release.
    fade_.reset();
    spread_.forward(0.0);
  }
  void release(bool tapped) {
    setState([&] { pressed_ = false; });
    fade_.forward(0.0);
    // onTap is read again at this point, since a rebuild during the press may have replaced or
    // removed it.
    if (tapped && widget().args.onTap) widget().args.onTap();
  }

  AnimationController spread_{{.duration = kSplashSpread, .vsync = this}};
  AnimationController fade_{{.duration = kSplashFade, .vsync = this}};
  std::optional<Offset> splashCenter_;
  bool hovered_ = false, focused_ = false, pressed_ = false;
};

}  // namespace

std::unique_ptr<StateBase> InkWell::createState() const { return std::make_unique<InkWellState>(); }

}  // namespace ui
