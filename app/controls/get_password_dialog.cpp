/*
 * Builds the password question and turns the user's answer into an optional string. show() opens
 * the dialog, build() fetches its closer, and the controls inside call that closer: OK and Enter
 * share one path that hands over the controller's text, while Cancel hands over no value.
 * showPDFChooseDialog relies on the difference: no value abandons the whole choice of files,
 * whereas an empty string is tried as a password.
 */
#include "controls/get_password_dialog.h"

#include "controls/buttons.h"
#include "controls/dialog.h"
#include "controls/password_text_field.h"
#include "controls/url_widget.h"
#include "l10n/app_localizations.h"
#include "theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

ui::WidgetRef GetPasswordDialog::build(ui::BuildContext& context) const {
  const AppLocalizations& texts = AppLocalizations::of(context);
  auto close = dialogCloser(context);
  auto controller = args.controller;
  // The closure holds the controller by shared pointer, so it stays alive as long as a button or
  // the field can call it. It must not be null, since its text is read without a check.
  auto submit = [close, controller] { close(controller->text()); };
  // Gives both buttons the same 96 by 36 size; what differs between them is passed in.
  auto button = [](std::string_view label, bool active, std::optional<std::string> debugLabel,
                   std::function<void()> onPressed) -> ui::WidgetRef {
    return MyButton({.onPressed = std::move(onPressed),
                     .active = active,
                     .debugLabel = std::move(debugLabel),
                     .fontSize = 14,
                     .height = 36,
                     .width = 96,
                     .label = std::string(label)});
  };
  // The fixed heights add up to 140 of the dialog's 280: gaps of 20, 16, 4 and 32, the field's 32
  // and the buttons' 36. What the URLWidget and the two lines of text leave over is split evenly
  // by the two spacers, as their flex is equal.
  return ui::Center({.child = ui::Column({
                         .children = {
                             ui::Spacer({.flex = 2}),
                             URLWidget({.path = args.path, .maxWidth = 200}),
                             ui::SizedBox({.height = 20}),
                             ui::Text(std::string(texts.thisDocumentIsPasswordProtected()) + ":",
                                      {.style = {.color = Greys::g700, .fontSize = 16}}),
                             ui::SizedBox({.height = 16}),
                             PasswordTextField({
                                 .active = true,
                                 .width = 240,
                                 .hintText = std::string(texts.enterPassword()),
                                 .controller = controller,
                                 .onSubmitted = [submit](const std::string&) { submit(); },
                             }),
                             ui::SizedBox({.height = 4}),
                             // Always laid out, so that nothing moves when it shows.
                             ui::SizedBox({.width = 240,
                                           .child = ui::Text(std::string(texts.invalidPassword()),
                                                             {.style = {.color = args.showError ? kErrorColor
                                                                                                : ui::Colors::transparent,
                                                                        .fontSize = 14},
                                                              .textAlign = ui::TextAlign::left})}),
                             ui::Spacer({.flex = 2}),
                             ui::Row({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                      .children = {
                                          button(texts.cancel(), false, std::nullopt,
                                                 [close] { close({}); }),
                                          button(texts.ok(), true, "get_password_submit", submit),
                                      }}),
                             ui::SizedBox({.height = 32}),
                         },
                     })});
}

ui::Future<std::optional<std::string>> GetPasswordDialog::show(const ui::BuildContext& context, Args args) {
  // Automatic focus is turned off for the dialog; PasswordTextField asks for the focus itself.
  return showMyDialog<std::string>(GetPasswordDialog(std::move(args)), context,
                                   {.barrierDismissible = false,
                                    .escapeCloses = [] { return true; },
                                    .canAutoFocus = false,
                                    .debugLabel = "getpassword",
                                    .height = kHeight,
                                    .width = kWidth});
}

}  // namespace folivra
