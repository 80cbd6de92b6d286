/*
 * Builds the app's buttons: cards with an icon and a label, icon buttons, text buttons, selectable
 * tiles and a toggle for native menus. In the first three an empty press callback stays empty down
 * to the ink well, and any other is wrapped so that a labelled button is traced before it acts.
 * The menu toggle alone keeps state: it notes at pointer down whether its menu is open, so that
 * the tap completing that press does not open it again.
 */
#include "controls/buttons.h"

#include <chrono>
#include <memory>
#include <utility>

#include "base/src/svg_icon.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/foundation/future.h"
#include "ui/material/icon_button.h"
#include "ui/material/ink_well.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/implicit_animations.h"

namespace folivra {

namespace {

using namespace std::chrono_literals;
using ui::WidgetRef;

// The press of a labelled button leaves its breadcrumb before the action.
std::function<void()> tracedPress(const std::optional<std::string>& debugLabel, const std::function<void()>& action) {
  // An empty action has to stay empty: a wrapper around it would count as a handler, and the ink
  // well of a disabled button would take taps.
  if (!action) return {};
  // Captures copies, because the press comes long after the build that passed the references.
  return [debugLabel, action] {
    if (debugLabel) TRACE_BUTTON(*debugLabel);
    action();
  };
}

WidgetRef withTooltip(const std::optional<std::string>& tooltip, WidgetRef child) {
  if (!tooltip) return child;
  return ui::ThemedTooltip({.message = *tooltip, .child = std::move(child)});
}

// The constraints grown or shrunk by the theme's density, 4 px a step.
ui::BoxConstraints adjustedByDensity(ui::BoxConstraints c, const ui::VisualDensity& density) {
  // A density of -2 turns a minimum of 24 into 24 - 8 = 16; the floor of 0 keeps a very dense
  // theme from making it negative.
  c.minWidth = std::max(0.0, c.minWidth + density.horizontal * 4);
  c.minHeight = std::max(0.0, c.minHeight + density.vertical * 4);
  // The maximum is raised only where the new minimum has passed it: a tight 24 at density +1
  // becomes 28 to 28, at -2 it becomes 16 to 24.
  c.maxWidth = std::max(c.minWidth, c.maxWidth);
  c.maxHeight = std::max(c.minHeight, c.maxHeight);
  return c;
}

// The menu may already be gone when the tap arrives, so menuOpen_ alone cannot tell a closing
// press from an opening one. pressClosesMenu_ therefore keeps what was true at pointer down.
class NativeMenuToggleState : public ui::State<NativeMenuToggle> {
 public:
  ui::WidgetRef build(ui::BuildContext&) override {
    std::function<void()> onTap;
    // Without a menu to show, the builder receives an empty callback.
    if (widget().args.showMenu) {
      onTap = [this] {
        // Reading the mark also clears it, so it holds back one tap at most. Pressed while the
        // menu is open, the tap is used up here; pressed again once it is closed, the next tap
        // opens it.
        if (!std::exchange(pressClosesMenu_, false)) ui::unawaited(showMenu(), "NativeMenuToggle.showMenu");
      };
    }
    return ui::Listener({
        .onPointerDown = [this](const ui::PointerEvent&) { pressClosesMenu_ = menuOpen_; },
        .child = widget().args.builder(std::move(onTap)),
    });
  }

 private:
  ui::Future<void> showMenu() {
    // Lives in the coroutine's frame across the wait, so the mark is removed when the menu ends,
    // also when it ends with an exception.
    const MenuOpen open(*this);
    co_await widget().args.showMenu();
  }

  // Marks the menu open for as long as it is shown, however that ends.
  class MenuOpen {
   public:
    explicit MenuOpen(NativeMenuToggleState& state) : state_(state), alive_(state.lifetime_) {
      state.menuOpen_ = true;
    }
    ~MenuOpen() {
      // The state can be destroyed while the menu is still shown; the reference is touched only
      // while lifetime_ still exists.
      if (!alive_.expired()) state_.menuOpen_ = false;
    }
    // A copy would clear the mark when it is destroyed, with the menu still open.
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;

   private:
    NativeMenuToggleState& state_;
    std::weak_ptr<int> alive_;
  };

  // Only its ownership matters, not the number: it expires together with the state.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool menuOpen_ = false;
  bool pressClosesMenu_ = false;
};

}  // namespace

WidgetRef MyButton::build(ui::BuildContext& context) const {
  const ui::ThemeData& theme = ui::Theme::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  // There is no separate switch: a button without a press callback is a disabled one.
  const bool enabled = bool(args.onPressed);

  ui::Widgets content;
  if (args.icon) {
    content.push_back(SVGIcon({
        .name = *args.icon,
        .duration = 800ms,
        .enabled = enabled,
        .selected = args.active,
        .selectedColor = ui::Colors::white,
        .size = args.iconSize,
    }));
  }
  if (args.label) {
    // The gap is needed only between an icon and a label, and follows the direction in which they
    // are laid out.
    if (args.icon) content.push_back(args.vertical ? ui::SizedBox({.height = 8}) : ui::SizedBox({.width = 8}));
    // Disabled outranks active, here and for the background below, so an active button without a
    // callback still looks disabled.
    const ui::Color color = !enabled ? ex.disabledTextColor : args.active ? ui::Colors::white : ex.textColor;
    content.push_back(ui::Text(*args.label, {.style = {
                                                 .color = color,
                                                 .fontSize = args.fontSize ? args.fontSize : theme.textTheme.labelLarge.fontSize,
                                             }}));
  }
  ui::LineArgs line{.mainAxisAlignment = ui::MainAxisAlignment::center,
                    .mainAxisSize = ui::MainAxisSize::min,
                    .children = std::move(content)};
  WidgetRef face = args.vertical ? WidgetRef(ui::Column(std::move(line))) : WidgetRef(ui::Row(std::move(line)));
  WidgetRef box;
  if (args.width) {
    // The width is the least the button takes: a label that needs more, as
    // in languages with long words, makes it wider rather than cut.
    box = ui::ConstrainedBox({
        .constraints = {.minWidth = *args.width},
        .child = ui::SizedBox({
            .height = args.height,
            .child = ui::Center({.widthFactor = 1.0,
                                 .heightFactor = args.height ? std::nullopt : std::optional(1.0),
                                 .child = ui::Padding({.padding = ui::EdgeInsets::symmetric(kFixedWidthLabelMargin, 0),
                                                       .child = face})}),
        }),
    });
  } else {
    // With a height set, the centre fills it; without one, the factor 1.0 shrinks the box to its
    // content.
    box = ui::SizedBox({
        .height = args.height,
        .child = ui::Center({.widthFactor = 1.0,
                             .heightFactor = args.height ? std::nullopt : std::optional(1.0),
                             .child = face}),
    });
    // Added outside the fixed height: a height of 32 with 4 above and below makes a card of 40. It
    // applies only without a set width; the other branch uses its own side margin.
    box = ui::Padding({.padding = args.innerPadding, .child = box});
  }

  const ui::Color background = !enabled ? ex.disabledButtonColor : args.active ? kAccent : ex.buttonColor;
  // The ink well lies inside the card, so the card's clip keeps its ink within the rounded
  // corners.
  WidgetRef card = ui::AnimatedPhysicalModel({
      .color = background,
      .elevation = args.elevation.value_or(1),
      .borderRadius = ui::BorderRadius::circular(4),
      .clip = ui::Clip::antiAlias,
      .duration = 200ms,
      .child = ui::InkWell({
          .onTap = tracedPress(args.debugLabel, args.onPressed),
          .borderRadius = ui::BorderRadius::circular(4),
          .autofocus = args.autofocus,
          .child = box,
      }),
  });
  // The margin lies outside the ink well and takes no taps, but the tooltip covers it too.
  return withTooltip(args.tooltip, ui::Padding({.padding = args.outerMargin, .child = card}));
}

WidgetRef MyIconButton::build(ui::BuildContext& context) const {
  const ui::ThemeData& theme = ui::Theme::of(context);
  // Constraints the caller gives are adjusted by the density as well, not just the default minimum
  // of 24.
  const ui::BoxConstraints constraints =
      adjustedByDensity(args.constraints.value_or(ui::BoxConstraints{.minWidth = 24, .minHeight = 24}),
                        theme.visualDensity);
  // Excluding the focus takes the button out of keyboard traversal, while it can still be tapped.
  // The padding lies inside the ink well and so belongs to the tap area.
  WidgetRef button = ui::ExcludeFocus({
      .excluding = !args.focusable,
      .child = ui::InkWell({
          .onTap = tracedPress(args.debugLabel, args.onPressed),
          .borderRadius = ui::BorderRadius::circular(args.borderRadius.value_or(6)),
          .child = ui::ConstrainedBox({
              .constraints = constraints,
              .child = ui::Padding({
                  .padding = args.padding,
                  .child =
                      ui::SizedBox({.width = 24, .height = 24, .child = ui::Center({.child = args.icon})}),
              }),
          }),
      }),
  });
  return withTooltip(args.tooltip, std::move(button));
}

// Unlike the icon button, it takes no account of the theme's density: its size is the child's plus
// the padding.
WidgetRef MyTextButton::build(ui::BuildContext&) const {
  return ui::ExcludeFocus({
      .child = ui::InkWell({
          .onTap = tracedPress(args.debugLabel, args.onPressed),
          .borderRadius = ui::BorderRadius::circular(6),
          .child = ui::Padding({.padding = args.padding, .child = args.child}),
      }),
  });
}

WidgetRef SelectableButton::build(ui::BuildContext& context) const {
  const ui::ThemeData& theme = ui::Theme::of(context);
  const auto corners = ui::BorderRadius::circular(8);
  // Stays empty for a tile that is not selected, which then has neither background nor border.
  std::optional<ui::BoxDecoration> look;
  if (args.selected) {
    look = ui::BoxDecoration{.color = theme.primaryColorLight,
                             .border = ui::Border::all({.color = theme.toggleableActiveColor(), .width = 1}),
                             .borderRadius = corners};
  }
  // A selected tile gets an empty tap handler, so choosing it again does nothing. The handler is
  // passed on without tracedPress, so these taps leave no breadcrumb.
  return ui::Container({
      .decoration = look,
      .width = args.width,
      .height = args.height,
      .margin = ui::EdgeInsets::all(8),
      .child = ui::InkWell({
          .onTap = args.selected ? std::function<void()>() : args.onTap,
          .borderRadius = corners,
          .child = ui::Padding({.padding = ui::EdgeInsets::all(8), .child = args.child}),
      }),
  });
}

std::unique_ptr<ui::StateBase> NativeMenuToggle::createState() const {
  return std::make_unique<NativeMenuToggleState>();
}

}  // namespace folivra
