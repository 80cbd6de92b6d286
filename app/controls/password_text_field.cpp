/*
 * Draws the field's box itself and puts a borderless text field inside, so the fill and the
 * outline come from one decoration. The fill shows whether the field is active, and the text is
 * hidden as it is typed.
 */
#include "controls/password_text_field.h"

#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/text_field.h"

namespace folivra {

ui::WidgetRef PasswordTextField::build(ui::BuildContext& context) const {
  const ThemeEx& ex = ThemeEx::of(context);
  // Only light themes draw a border, so a caller's borderColor has no effect in a dark one; in a
  // light one it wins over the theme's fieldBorderColor.
  const bool dark = ui::Theme::of(context).colorScheme.brightness == ui::Brightness::dark;
  ui::BoxDecoration decoration{.color = args.active ? ex.fieldColor : ex.dimmedFieldColor,
                               .borderRadius = ui::BorderRadius::circular(4)};
  // Dark fields stand out enough on their own.
  if (!dark) decoration.border = ui::Border::all({.color = args.borderColor.value_or(ex.fieldBorderColor), .width = 1});
  return ui::Container({
      .alignment = ui::Alignment::center(),
      .decoration = decoration,
      .width = args.width,
      .height = kHeight,
      .child = ui::TextField({
          .controller = args.controller,
          .focusNode = args.focusNode,
          .style = ui::TextStyle{.color = ex.textColor},
          .hintText = args.hintText,
          .hintStyle = ui::TextStyle{.color = ex.faintTextColor, .fontSize = 14},
          .dense = true,
          .border = false,
          .contentPadding = ui::EdgeInsets::symmetric(8, 6),
          .obscureText = true,
          .autofocus = true,
          .onChanged = args.onChanged,
          .onSubmitted = args.onSubmitted,
      }),
  });
}

}  // namespace folivra
