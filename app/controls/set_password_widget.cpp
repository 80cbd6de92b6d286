/*
 * Shows a password field and its confirmation in a box, with a coloured verdict below them. The
 * texts, the match flag and the callbacks live in the owner's controller, while the state holds
 * only the message to display. An edit in either field compares both texts, stores the verdict,
 * rebuilds and then tells the owner. The owner can clear the pair through a reset hook that the
 * state registers with the controller and takes back when it is disposed or given another
 * controller.
 */
#include "controls/set_password_widget.h"

#include "controls/password_text_field.h"
#include "l10n/app_localizations.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/basic.h"

namespace folivra {

std::unique_ptr<ui::StateBase> SetPasswordWidget::createState() const {
  return std::make_unique<SetPasswordWidgetState>();
}

void SetPasswordWidgetState::initState() { attach(controller()); }

void SetPasswordWidgetState::didUpdateWidget(const SetPasswordWidget& oldWidget) {
  // With the same controller the hook and the verdict stay as they are. Otherwise the hook comes
  // off the old controller, reached through oldWidget, before the new one gets it.
  if (oldWidget.args.controller == widget().args.controller) return;
  oldWidget.args.controller->detachReset(this);
  attach(controller());
}

// A disposed pair lets go of the controller's reset, so that an owner that
// resets later touches no field that is gone.
void SetPasswordWidgetState::dispose() { controller().detachReset(this); }

// The verdict is the kept texts' from the start.
void SetPasswordWidgetState::attach(SetPasswordController& c) {
  // The state's address is the key of the hook; detachReset is later called with the same pointer.
  c.attachReset(this, [this] { reset(); });
  checkPasswords();
}

// Sets message_ and the controller's passwordsMatched together, so that text and colour agree.
// "abc" twice matches; two empty texts give passwordIsEmpty and count as not matched; "abc"
// against "" gives passwordsDoNotMatch. The comparison is exact, by UTF-16 unit, so case matters.
void SetPasswordWidgetState::checkPasswords() {
  const std::u16string& password = controller().textController->value().text;
  const std::u16string& confirmation = controller().confirmationController->value().text;
  const bool matched = password == confirmation && !password.empty();
  if (matched)
    message_ = TextKey::passwordsMatch;
  else if (password.empty() && confirmation.empty())
    message_ = TextKey::passwordIsEmpty;
  else
    message_ = TextKey::passwordsDoNotMatch;
  controller().passwordsMatched = matched;
}

// The check comes first, so that both the rebuild and the owner's onChanged see the verdict for
// the new texts. The owner is told even when the state is no longer mounted.
void SetPasswordWidgetState::onPasswordFieldChanged() {
  checkPasswords();
  if (mounted()) setState();
  if (controller().onChanged) controller().onChanged();
}

void SetPasswordWidgetState::reset() {
  controller().textController->clear();
  controller().confirmationController->clear();
  // The same outcome checkPasswords gives for two empty texts.
  message_ = TextKey::passwordIsEmpty;
  controller().passwordsMatched = false;
}

ui::WidgetRef SetPasswordWidgetState::build(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const ThemeEx& ex = ThemeEx::of(context);
  const ui::ThemeData& theme = ui::Theme::of(context);
  const bool dark = theme.colorScheme.brightness == ui::Brightness::dark;
  // isRunning is optional, and without it the pair counts as idle. It is asked once per build;
  // while it returns true the fields are inactive and the verdict takes its running colour.
  const bool running = controller().isRunning && controller().isRunning();
  // The labels stand in a column as wide as the wider of them, at least
  // 68, and each beside its field: a long translation ("Bestätigen") widens
  // the column rather than breaking onto a second line.
  auto label = [&](std::string_view text) -> ui::WidgetRef {
    // Each label is as high as PasswordTextField::kHeight, and both columns put a gap of 8 between
    // their rows, which keeps a label level with its field.
    return ui::SizedBox(
        {.height = PasswordTextField::kHeight,
         .child = ui::Align({.alignment = ui::Alignment::centerRight(),
                             .child = ui::Text(std::string(text) + ":",
                                               {.style = {.color = ex.secondaryTextColor, .fontSize = 13},
                                                .textAlign = ui::TextAlign::right,
                                                .softWrap = false})})});
  };
  // The parameter hides the state's controller() inside this lambda: here the name means the text
  // controller of one field. The changed text is ignored, since the check reads both controllers.
  auto field = [&](std::shared_ptr<ui::TextEditingController> controller) -> ui::WidgetRef {
    return PasswordTextField({
        .active = !running,
        .controller = std::move(controller),
        .onChanged = [this](const std::string&) { onPasswordFieldChanged(); },
    });
  };
  // IntrinsicWidth sizes the label column to its wider label and the constraint sets the lower
  // limit: labels 50 and 60 wide give 68, while 50 and 90 give 90. The fields share the width that
  // remains after the gap of 8.
  ui::WidgetRef fields =
      ui::Row({.children = {
                   ui::ConstrainedBox(
                       {.constraints = {.minWidth = 68},
                        .child = ui::IntrinsicWidth(
                            {.child = ui::Column({
                                 .children = {label(texts.password()), ui::SizedBox({.height = 8}),
                                              label(texts.verifyPassword())},
                             })})}),
                   ui::SizedBox({.width = 8}),
                   ui::Expanded({.child = ui::Column({.children =
                                                          {
                                                              field(controller().textController),
                                                              ui::SizedBox({.height = 8}),
                                                              field(controller().confirmationController),
                                                          }})}),
               }});
  // The colour comes from the controller's flag and the wording from message_, so code that
  // changes one has to change the other.
  const bool matched = controller().passwordsMatched;
  const ui::Color verdict = matched ? (running ? SetPasswordWidget::kMatchedRunning : SetPasswordWidget::kMatched)
                                    : (running ? SetPasswordWidget::kNotMatchedRunning : SetPasswordWidget::kNotMatched);
  // The widget's own colours win; the theme's primaryColorDark and the grey border are used only
  // where none was given.
  ui::BoxDecoration decoration{.color = widget().args.backgroundColor.value_or(theme.primaryColorDark),
                               .borderRadius = ui::BorderRadius::circular(8)};
  // Dark boxes stand out enough on their own.
  if (!dark) decoration.border = ui::Border::all({.color = widget().args.borderColor.value_or(Greys::g300), .width = 0.5});
  return ui::Center({.child = ui::Container({
                         .padding = widget().args.insets,
                         .decoration = decoration,
                         .child = ui::Column({
                             .mainAxisSize = ui::MainAxisSize::min,
                             .children =
                                 {
                                     fields,
                                     ui::SizedBox({.height = 8}),
                                     ui::Text("( " + std::string(texts.text(message_)) + " )",
                                              {.style = {.color = verdict}}),
                                 },
                         }),
                     })});
}

}  // namespace folivra
