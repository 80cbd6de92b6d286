/*
 * Shows a font size in an editable box with a menu of common sizes, and reports the user's choice
 * to the owner. A typed size and a picked one take the same path: the text is in the controller,
 * submit() parses it, and onSubmit gets the number. The new size comes back as a widget update,
 * and didUpdateWidget then rewrites the text.
 */
#include "controls/font_size_menu_button.h"

#include <optional>

#include "base/src/svg_icon.h"
#include "controls/point_value.h"
#include "controls/popup_menu.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"

namespace folivra {

namespace {

constexpr ui::Color kMenuColor{0xFF616161};

MyPopupMenuEntries sizeEntries() {
  MyPopupMenuEntries entries;
  for (double size : FontSizeMenuButton::kSizes) {
    // Each value is a double, the type pickSize asks the menu for, so the two must change
    // together.
    entries.push_back(std::make_shared<MyPopupMenuItem>(MyPopupMenuItem::Args{
        .child = ui::Text(formatPointValue(size), {.style = {.color = ui::Colors::white, .fontSize = 13}}),
        .value = size,
    }));
  }
  return entries;
}

// After the menu closes the button may be gone: the state is reached only
// through a weak reference.
ui::Future<void> pickSize(std::weak_ptr<ui::StateBase> weak, ui::BuildContext& context) {
  std::optional<double> size =
      co_await MyPopupMenu::show<double>(context, sizeEntries(), "font_size", {.color = kMenuColor});
  auto self = weak.lock();
  // A menu closed without a choice gives no size and leaves the box's text as it was.
  if (!size || !self || !self->mounted()) co_return;
  auto& state = static_cast<FontSizeMenuButtonState&>(*self);
  // The pick goes through the box's text, so it meets the same check as a typed size: 18 becomes
  // 18.0 in the box and submit() reads it back from there.
  state.controller().setText(formatOneDecimal(*size));
  state.submit();
}

}  // namespace

std::unique_ptr<ui::StateBase> FontSizeMenuButton::createState() const {
  return std::make_unique<FontSizeMenuButtonState>();
}

// The controller exists before initState, whose format() already writes to it.
FontSizeMenuButtonState::FontSizeMenuButtonState() : controller_(std::make_shared<ui::TextEditingController>()) {}

void FontSizeMenuButtonState::format() { controller_->setText(formatOneDecimal(widget().args.size)); }

void FontSizeMenuButtonState::submit() {
  std::optional<double> size = parseFontSize(controller_->text());
  // Text that does not parse is replaced by the widget's size, and onSubmit is not called.
  if (!size) {
    format();
    return;
  }
  if (widget().args.onSubmit) widget().args.onSubmit(*size);
}

ui::Future<void> FontSizeMenuButtonState::onTap() { return pickSize(weak_from_this(), context()); }

// Only a changed size rewrites the text, so a rebuild with the same size keeps what the user is
// typing: 12 to 12 leaves the box alone, 12 to 14 replaces its text.
void FontSizeMenuButtonState::didUpdateWidget(const FontSizeMenuButton& oldWidget) {
  // NaN differs from everything, itself included, so it always reformats.
  if (!(oldWidget.args.size == widget().args.size)) format();
}

ui::WidgetRef FontSizeMenuButtonState::build(ui::BuildContext&) {
  return ui::GestureDetector({
      .onTap = [this] { ui::unawaited(onTap()); },
      .behavior = ui::HitTestBehavior::opaque,
      .child = ui::Container({
          .padding = {.left = 4, .right = 6},
          .decoration = ui::BoxDecoration{.border = ui::Border::all({.color = ui::Colors::white.withOpacity(0.24), .width = 1}),
                                          .borderRadius = ui::BorderRadius::circular(4)},
          .width = FontSizeMenuButton::kWidth,
          .height = FontSizeMenuButton::kHeight,
          .child = ui::Row({.children = {
                                ui::Expanded({.child = ui::TextField({
                                                  .controller = controller_,
                                                  .style = {.color = ui::Colors::white, .fontSize = 13, .height = 1},
                                                  .border = false,
                                                  .contentPadding = ui::EdgeInsets{},
                                                  .textAlign = ui::TextAlign::center,
                                                  .selectAllOnFocus = true,
                                                  .cursorColor = ui::Colors::white,
                                                  .onSubmitted = [this](const std::string&) { submit(); },
                                              })}),
                                SVGIcon({.name = "arrow-down-1", .color = ui::Colors::white, .size = 8}),
                            }}),
      }),
  });
}

}  // namespace folivra
