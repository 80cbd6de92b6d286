/*
 * Draws the window's caption buttons and turns presses on empty title bar space into window moves,
 * zooming or the system menu. The code fetches the application window anew for each action and
 * does nothing without one. The buttons redraw when the maximized flag changes and pick their
 * colours from hover, role and theme. For dragging, a press goes to a recognizer, whose drag
 * callbacks pass start, update and end on to the window until the pointer is released.
 */
#include "top_band/window_buttons.h"

#include <limits>

#include "base/src/svg_icon.h"
#include "ui/material/theme.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/listenable_builder.h"
#include "window.h"

namespace folivra {

namespace {

class WindowButtonsState : public ui::State<WindowButtons> {
 public:
  void initState() override {
    if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
      // Rebuilds on a change of the flag, so that the middle button swaps its icon even when the
      // window was maximized by other means.
      maximizedListener_ = window->maximized().addListener([this] { setState(); });
    }
  }

  void dispose() override {
    // Looked up again because the window may be gone by now; then there is no notifier left to
    // unregister from.
    if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) {
      window->maximized().removeListener(maximizedListener_);
    }
  }

  ui::WidgetRef build(ui::BuildContext& /*context*/) override {
    ApplicationWindow* window = ApplicationWindow::instanceOrNull();
    const bool maximized = window && window->maximized().value();
    // Takes a plain function pointer, so the lambdas passed below must capture nothing. The window
    // is resolved at the tap, which keeps the callbacks valid if it goes away after the build.
    auto run = [](void (*action)(ApplicationWindow&)) {
      return [action] {
        if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) action(*window);
      };
    };
    return ui::SizedBox({
        .width = WindowButtons::kWidth,
        .height = WindowButtons::kHeight,
        .child =
            ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::end,
                     .children =
                         {
                             CaptionButton({.icon = "window-minimize",
                                            .onTap = run([](ApplicationWindow& w) { w.minimizeWindow(); })}),
                             CaptionButton({.icon = maximized ? "window-restore" : "window-maximize",
                                            .onTap = run([](ApplicationWindow& w) { w.zoomWindow(); })}),
                             CaptionButton(
                                 {.icon = "window-close",
                                  .onTap = run([](ApplicationWindow& w) { ui::unawaited(w.closeWindow()); }),
                                  .isClose = true}),
                         }}),
    });
  }

 private:
  ui::ListenerId maximizedListener_{};
};

class CaptionButtonState : public ui::State<CaptionButton> {
 public:
  ui::WidgetRef build(ui::BuildContext& context) override {
    const bool dark = ui::Theme::of(context).brightness == ui::Brightness::dark;
    const CaptionButton::Args& args = widget().args;
    return ui::MouseRegion({
        .onEnter = [this](const ui::PointerEvent&) { setHovered(true); },
        .onExit = [this](const ui::PointerEvent&) { setHovered(false); },
        .cursor = ui::MouseCursor::basic,
        .child = ui::GestureDetector({
            .onTap = args.onTap,
            .behavior = ui::HitTestBehavior::opaque,
            .child = ui::Container({
                .alignment = ui::Alignment::center(),
                .color = CaptionButton::backgroundColor(hovered_, args.isClose, dark),
                .width = CaptionButton::kWidth,
                .height = WindowButtons::kHeight,
                .child = SVGIcon({.name = args.icon,
                                  .color = CaptionButton::glyphColor(hovered_, args.isClose, dark),
                                  .size = 10}),
            }),
        }),
    });
  }

 private:
  void setHovered(bool hovered) {
    // Skips the rebuild when the hover state is unchanged.
    if (hovered_ == hovered) return;
    setState([&] { hovered_ = hovered; });
  }
  bool hovered_ = false;
};

}  // namespace

std::unique_ptr<ui::StateBase> WindowButtons::createState() const {
  return std::make_unique<WindowButtonsState>();
}
std::unique_ptr<ui::StateBase> CaptionButton::createState() const {
  return std::make_unique<CaptionButtonState>();
}

// The order of the tests matters: a button not hovered has no background whatever its role, and a
// hovered close button gets its own colour in both themes.
ui::Color CaptionButton::backgroundColor(bool hovered, bool isClose, bool dark) {
  if (!hovered) return ui::Color{0x00000000};
  if (isClose) return kCloseHoverColor;
  return dark ? ui::Color{0x1AFFFFFF} : ui::Color{0x1F000000};
}

// The dark glyph remains only in the light theme, and there not for a hovered close button, which
// turns white against its coloured background.
ui::Color CaptionButton::glyphColor(bool hovered, bool isClose, bool dark) {
  if ((hovered && isClose) || dark) return ui::Color{0xFFFFFFFF};
  return ui::Color{0xDE000000};
}

// The recognizer's callback captures `this`, so the object must stay at its address. Without a
// running event loop the last press starts at zero.
WindowDragMixin::WindowDragMixin()
    : recognizer_(std::make_unique<ui::ImmediateMultiDragGestureRecognizer>()),
      lastPress_(ui::EventLoop::currentOrNull() ? ui::EventLoop::current().now() : ui::Duration::zero()) {
  recognizer_->onStart = [this](ui::Offset) -> std::unique_ptr<ui::Drag> {
    // A press released before the recognizer claimed it moves nothing.
    auto move = [this](MoveWindowPhase phase) {
      // Checked in each phase, not only at the start, so an update or end that comes after the
      // release is dropped as well.
      if (pointerUp_) return;
      if (ApplicationWindow* window = ApplicationWindow::instanceOrNull()) window->moveWindow(phase);
    };
    move(MoveWindowPhase::start);
    auto drag = std::make_unique<ui::CallbackDrag>();
    // The drag details are ignored; the window learns only the phase. `move` is copied into the
    // callbacks because the local is gone once onStart returns.
    drag->onUpdate = [move](const ui::DragUpdateDetails&) { move(MoveWindowPhase::update); };
    drag->onEnd = [move](const ui::DragEndDetails&) { move(MoveWindowPhase::end); };
    return drag;
  };
}

WindowDragMixin::~WindowDragMixin() { recognizer_->dispose(); }

void WindowDragMixin::handlePointerDown(const ui::PointerEvent& event) {
  // Must come before the pointer is handed to the recognizer, or the flag left by the previous
  // release would block the new drag.
  pointerUp_ = false;
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  // Touch and pen pass with any buttons. A mouse passes only with the primary button alone, as the
  // whole button mask is compared.
  if (event.kind != ui::PointerDeviceKind::mouse || event.buttons == ui::kPrimaryButton) {
    const auto sinceLast =
        std::chrono::duration_cast<std::chrono::milliseconds>(event.timeStamp - lastPress_);
    // In whole milliseconds this means at least the interval: if it were 300, a gap of 300 would
    // start a drag and one of 299 would zoom.
    if (sinceLast.count() > kDoublePressInterval.count() - 1) {
      // Not updated by the quick press that zooms, so a third press is timed from the first. That
      // second press isn't given to the recognizer either, so it can't drag.
      lastPress_ = event.timeStamp;
      recognizer_->addPointer(event);
    } else if (window) {
      window->zoomWindow();
    }
  } else if (event.buttons == ui::kSecondaryButton) {
    if (window) window->showSystemMenu(true);
  }
}

// With a width the area is fixed and fits in any parent that bounds its height; without one it is
// wrapped in Expanded and must be a direct child of a row or column. The handlers capture `this`,
// so the mixin must outlive the widget. Opaque hit testing is needed because the empty box would
// otherwise not receive presses.
ui::WidgetRef WindowDragMixin::buildDraggableSpacer(std::optional<double> width) {
  ui::WidgetRef area = ui::Listener({
      .onPointerDown = [this](const ui::PointerEvent& event) { handlePointerDown(event); },
      .onPointerUp = [this](const ui::PointerEvent&) { pointerUp_ = true; },
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::SizedBox({.width = width.value_or(std::numeric_limits<double>::infinity()),
                             .height = std::numeric_limits<double>::infinity()}),
  });
  if (width) return area;
  return ui::Expanded({.child = std::move(area)});
}

}  // namespace folivra
