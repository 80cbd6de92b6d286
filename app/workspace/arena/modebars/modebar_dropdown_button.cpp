/*
 * Draws a mode-bar tool with an arrow slot that slides open beside it and a line beneath, and runs
 * the popup behind the arrow. A press sets popupOpen_ and opens the popup; its closing starts
 * lingerTimer_, which clears the flag. In build the flag only picks the arrow's icon, while
 * selection and a non-empty option list decide whether the slot is open.
 */
#include "workspace/arena/modebars/modebar_dropdown_button.h"

#include "base/src/svg_icon.h"
#include "controls/popup.h"
#include "theme.h"
#include "ui/foundation/future.h"
#include "ui/material/ink_well.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/implicit_animations.h"

namespace folivra {

std::unique_ptr<ui::StateBase> ModebarDropdownButton::createState() const {
  return std::make_unique<ModebarDropdownButtonState>();
}

void ModebarDropdownButtonState::onPressed() {
  if (!mounted()) return;
  // Needed when the popup is reopened within the 300 ms linger: closed at 0 ms and pressed at 100,
  // the old timer would turn the arrow down at 300 with the new popup open.
  lingerTimer_.cancel();
  setState([this] { popupOpen_ = true; });
  ui::Widgets children = widget().args.popupChildren;
  ui::Future<void> closed = MyPopup::popup(
      [children](ui::BuildContext&) -> ui::WidgetRef {
        return ui::Column({.mainAxisSize = ui::MainAxisSize::min, .children = children});
      },
      context(), widget().args.popupName);
  closed.onComplete([weak = weak_from_this(), this] {
    // The popup may outlast this state, so weak is tested first: mounted() can be read only while
    // the object exists.
    if (weak.expired() || !mounted()) return;
    lingerTimer_ = ui::Timer(ModebarDropdownButton::kPopupOpenLinger, [this] {
      if (mounted()) setState([this] { popupOpen_ = false; });
    });
  });
}

ui::WidgetRef ModebarDropdownButtonState::build(ui::BuildContext&) {
  const ModebarDropdownButton::Args& args = widget().args;
  const bool arrow = showsArrow();
  // The slot stays in the row at width 0, so its width can animate both ways. While it slides shut
  // onTap is already empty, and a late tap opens nothing.
  ui::WidgetRef arrowSlot = ui::AnimatedContainer({
      .width = arrow ? ModebarDropdownButton::kArrowSlotWidth : 0.0,
      .duration = ModebarDropdownButton::kArrowSlideTime,
      .child = ui::ClipRect({.child = ui::ExcludeFocus({
          .child = ui::InkWell({
              .onTap = arrow ? std::function<void()>([this] { onPressed(); }) : std::function<void()>(),
              .borderRadius = ui::BorderRadius::circular(4),
              .child = ui::SizedBox({
                  .width = ModebarDropdownButton::kArrowSlotWidth,
                  .child = ui::Center({.child = SVGIcon({.key = ui::ValueKey("ModebarArrow"),
                                                         .name = popupOpen_ ? "arrow-up-1" : "arrow-down-1",
                                                         .size = 8})}),
              }),
          }),
      })}),
  });
  // Unselected, the line is transparent rather than absent, so the border keeps its width of 3 in
  // both states.
  const ui::Color line = args.isSelected ? args.underlineColor.value_or(MyThemeManager::kAccent) : ui::Colors::transparent;
  // The line runs under the button and the arrow, as wide as both are now.
  return ui::Container({
      .key = ui::ValueKey("ModebarUnderline"),
      .decoration = ui::BoxDecoration{.border = ui::Border{.bottom = ui::BorderSide{
                                                              .color = line,
                                                              .width = ModebarDropdownButton::kUnderlineHeight}}},
      .child = ui::Row({.mainAxisSize = ui::MainAxisSize::min,
                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                        .children = {args.innerButton, arrowSlot}}),
  });
}

}  // namespace folivra
