/*
 * Builds a rounded row of prefix, text field and optional suffix button, and keeps the button's
 * visibility in step with the text. The state listens to the owner's text controller; a change of
 * text goes through wantSuffix, and the result is cached in suffixShown_, which build reads. The
 * listener moves along when the widget is given another controller and is removed on dispose.
 */
#include "controls/search_text_field.h"

#include "base/src/svg_icon.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/text_editing_controller.h"
#include "ui/widgets/text_field.h"

namespace folivra {

namespace {

using ui::WidgetRef;

class MySearchTextFieldState : public ui::State<MySearchTextField> {
 public:
  void initState() override {
    listen();
    suffixShown_ = wantSuffix();
  }

  void didUpdateWidget(const MySearchTextField& oldWidget) override {
    // Controllers are compared by pointer, so the listener stays in place when the owner rebuilds
    // with the same one.
    if (oldWidget.args.controller != widget().args.controller) {
      unlisten();
      listen();
    }
    // Worked out again on every update, as the suffix mode can change while the controller stays
    // the same.
    suffixShown_ = wantSuffix();
  }

  void dispose() override { unlisten(); }

  WidgetRef build(ui::BuildContext& context) override {
    const MySearchTextField::Args& args = widget().args;
    const ui::ThemeData& theme = ui::Theme::of(context);
    // A local copy of the theme, so that the icon size and colour reach only the prefix and
    // suffix, not the text field.
    ui::ThemeData itemTheme = theme;
    itemTheme.iconTheme = {.size = args.itemSize, .color = args.itemColor};

    ui::Widgets row;
    row.push_back(ui::Padding({
        .padding = args.prefixInsets,
        .child = ui::Theme({.data = itemTheme, .child = args.prefix ? args.prefix : SVGIcon({.name = "search"})}),
    }));
    row.push_back(ui::Expanded({.child = ui::TextField({
                                    .controller = args.controller,
                                    .focusNode = args.focusNode,
                                    .style = args.style,
                                    .hintText = args.placeholder,
                                    .hintStyle = args.placeholderStyle,
                                    .dense = true,
                                    .border = false,
                                    .enabled = args.enabled,
                                    .autofocus = args.autofocus,
                                    .selectAllOnFocus = args.selectAllOnFocus,
                                    .autocorrect = args.autocorrect,
                                    .textInputAction = ui::TextInputAction::search,
                                    .cursorColor = theme.textSelectionTheme.cursorColor,
                                    .onTap = args.onTap,
                                })}));
    if (suffixShown_) {
      // Without a tap handler the button still shows and takes its place, but in the disabled
      // colour for the theme's brightness, which replaces itemColor.
      const bool canPress = bool(args.onSuffixTap);
      ui::ThemeData suffixTheme = itemTheme;
      if (!canPress) {
        suffixTheme.iconTheme.color = theme.brightness == ui::Brightness::dark
                                          ? MySearchTextField::kDarkDisabledSuffixColor
                                          : MySearchTextField::kLightDisabledSuffixColor;
      }
      // The button stays out of the focus order, and the opaque hit test makes the insets around
      // the icon react to a click as well.
      row.push_back(ui::ExcludeFocus({
          .child = ui::GestureDetector({
              .onTap = args.onSuffixTap,
              .behavior = ui::HitTestBehavior::opaque,
              .child = ui::Padding({
                  .padding = args.suffixInsets,
                  .child = ui::Theme({.data = suffixTheme,
                                      .child = args.suffixIcon ? args.suffixIcon : SVGIcon({.name = "remove-badge"})}),
              }),
          }),
      }));
    }
    const ThemeEx& ex = ThemeEx::of(context);
    return ui::DecoratedBox({
        .decoration = {.color = args.enabled ? args.backgroundColor : ex.dimmedFieldColor,
                       .borderRadius = ui::BorderRadius::circular(9)},
        .child = ui::Row({.children = std::move(row)}),
    });
  }

 private:
  bool wantSuffix() const {
    const MySearchTextField::Args& args = widget().args;
    // A null controller counts as no text, so withoutText then shows the suffix and withText hides
    // it.
    const bool hasText = args.controller && !args.controller->value().text.empty();
    switch (args.suffixMode) {
      case SearchSuffixMode::never: return false;
      case SearchSuffixMode::withText: return hasText;
      case SearchSuffixMode::withoutText: return !hasText;
      case SearchSuffixMode::always: return true;
    }
    return false;
  }

  // Only a change of the clear button's visibility rebuilds the box: the
  // text field follows the controller by itself.
  void onTextChanged() {
    // In withText mode, going from "" to "a" flips the result and rebuilds; going on to "ab"
    // leaves it true and rebuilds nothing.
    const bool want = wantSuffix();
    if (want != suffixShown_) setState([&] { suffixShown_ = want; });
  }

  void listen() {
    listened_ = widget().args.controller;
    if (listened_) listener_ = listened_->addListener([this] { onTextChanged(); });
  }
  // Works on listened_ rather than the widget's controller, because during didUpdateWidget the
  // widget already holds the new one. Resetting the pointer makes a second call harmless.
  void unlisten() {
    if (listened_) listened_->removeListener(listener_);
    listened_.reset();
  }

  bool suffixShown_ = false;
  // The controller that listener_ is registered with; sharing its ownership keeps it alive until
  // the listener has been removed.
  std::shared_ptr<ui::TextEditingController> listened_;
  ui::ListenerId listener_{};
};

}  // namespace

std::unique_ptr<ui::StateBase> MySearchTextField::createState() const {
  return std::make_unique<MySearchTextFieldState>();
}

}  // namespace folivra
