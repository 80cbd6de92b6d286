/*
 * Opens a popup from a button and keeps open_ set from the press until kReopenDelay after the
 * popup has closed. Opening at once runs onPressed too, from a timer started in initState. dispose
 * cancels both timers.
 */
#include "workspace/arena/floatingbar/floatingbar_dialog_button.h"

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "ui/widgets/state_coroutine.h"

namespace folivra {

std::unique_ptr<ui::StateBase> FloatingbarDialogButton::createState() const {
  return std::make_unique<FloatingbarDialogButtonState>();
}

void FloatingbarDialogButtonState::initState() {
  if (!widget().args.openAtOnce) return;
  pending_ = ui::Timer(FloatingbarDialogButton::kOpenAtOnceDelay, [this] {
    if (mounted()) ui::unawaited(onPressed(), "FloatingbarDialogButton.open");
  });
}

void FloatingbarDialogButtonState::dispose() {
  pending_.cancel();
  reopen_.cancel();
  State::dispose();
}

ui::WidgetRef FloatingbarDialogButtonState::build(ui::BuildContext&) {
  const auto& args = widget().args;
  std::function<void()> press;
  if (!open_) press = [this] { ui::unawaited(onPressed(), "FloatingbarDialogButton.press"); };
  return MyIconButton({
      .icon = SVGIcon({.name = args.icon, .selected = open_, .size = 16}),
      .padding = ui::EdgeInsets::all(8),
      .onPressed = std::move(press),
      .tooltip = args.tooltip,
  });
}

ui::Future<void> FloatingbarDialogButtonState::onPressed() {
  // The opening timer can fire after a press has already opened the popup.
  if (open_) co_return;
  setState([this] { open_ = true; });
  std::optional<ui::Rect> capture;
  if (const ui::BuildContext* bar = widget().args.bar) {
    const ui::Rect rect = windowRectOf(*bar);
    // A bar without area gives no capture rectangle.
    if (!rect.isEmpty()) capture = rect;
  }
  co_await MyPopup::popup(widget().args.content, context(), widget().args.popupName, capture);
  // dispose has already cancelled reopen_ if the button went while the popup was open, so no new
  // timer may start.
  if (!mounted()) co_return;
  reopen_ = ui::Timer(FloatingbarDialogButton::kReopenDelay, [this] {
    if (mounted()) setState([this] { open_ = false; });
  });
}

}  // namespace folivra
