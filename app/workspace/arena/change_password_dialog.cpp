#include "workspace/arena/change_password_dialog.h"

#include <optional>
#include <utility>

#include "base/src/text_util.h"
#include "controls/buttons.h"
#include "controls/dialog.h"
#include "l10n/app_localizations.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "ui/material/progress_indicator.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/state_coroutine.h"
#include "workspace/workspace.h"

namespace folivra {

void ChangePasswordDialogState::initState() {
  // The dialog is rebuilt by the pair's own changes; running never dims it,
  // since the pair gives way to the progress while the dialog works.
  controller_ = std::make_shared<SetPasswordController>([] { return false; }, [this] {
    if (mounted()) setState();
  });
}

namespace {

// The engine goes back to the password the file has, so that no later save
// applies a change that was given up, and to the changed state from before
// the change, so that a document the user had not changed is clean again.
void takeBackPasswordChange(EditorWorkspace& workspace) {
  Document& document = workspace.editor().document();
  ui::unawaited(document.setPassword(document.uri().password), "ChangePasswordDialog.takeBack");
}

}  // namespace

void ChangePasswordDialogState::dispose() {
  // A save under way decides for itself when it ends.
  if (changePending_ && !busy()) takeBackPasswordChange(*widget().workspace);
}

ui::Future<void> ChangePasswordDialogState::submit() {
  action_ = Action::encrypting;
  return submitWithPassword(controller_->textController->text());
}

ui::Future<void> ChangePasswordDialogState::remove() {
  action_ = Action::decrypting;
  return submitWithPassword("");
}

void ChangePasswordDialogState::setBusy(bool busy) {
  setState([&] { *widget().busy = busy; });
}

// The tab reloads only from a file that holds the new password: a refused
// change, a failed save or a Save As given up (a document without a file
// or with a locked one is saved through Save As) leaves the tab and its
// changes as they are. After a Save As the tab reloads from the copy.
ui::Future<void> ChangePasswordDialogState::submitWithPassword(std::string password) {
  if (busy()) co_return;
  std::shared_ptr<EditorWorkspace> workspace = widget().workspace;
  setBusy(true);
  SetPasswordResult changed = co_await workspace->editor().document().setPassword(std::move(password));
  if (!mounted()) co_return;
  if (!changed) {
    setBusy(false);
    ui::unawaited(showAlertDialog<bool>(context(), "change_password_error", "Error", changed.error, {}),
                  "ChangePasswordDialog.error");
    co_return;
  }
  if (changePending_ && !workspace->editor().document().dirty()) {
    // The password the file has gave back the change a failed save left
    // pending, and the document is unchanged again: the file already is
    // what was asked for, and there is nothing to write.
    changePending_ = false;
    setBusy(false);
    dialogCloser(context())({});
    co_return;
  }
  changePending_ = true;
  // The save has shown its own alert when it failed.
  bool saved = co_await workspace->editor().save();
  if (!mounted()) {
    if (!saved) takeBackPasswordChange(*workspace);
    co_return;
  }
  if (saved) changePending_ = false;
  setBusy(false);
  if (!saved) co_return;
  dialogCloser(context())({});
  workspace->reload();
}

ui::WidgetRef ChangePasswordDialogState::build(ui::BuildContext& context) {
  const AppLocalizations& texts = AppLocalizations::of(context);
  const bool encrypted = widget().workspace->encrypted();
  const auto upper = [&](std::string_view text) { return upperCase(text, texts.localeName()); };
  std::string_view heading = busy()                        ? (action_ == Action::decrypting ? texts.decrypting()
                                                                                            : texts.encrypting())
                             : encrypted ? texts.changePassword()
                                         : texts.setPassword();
  ui::Widgets children = {
      ui::SizedBox({.height = 24}),
      ui::Center({.child = ui::Text(std::string(heading), {.style = {.fontSize = 18}})}),
  };
  if (busy()) {
    children.push_back(ui::Expanded({.child = ui::Center({.child = ui::SizedBox({
                                                              .width = 40,
                                                              .height = 40,
                                                              .child = ui::CircularProgressIndicator({}),
                                                          })})}));
    return ui::Column({.children = std::move(children)});
  }
  children.push_back(ui::Expanded({.child = SetPasswordWidget({.controller = controller_,
                                                               .insets = ui::EdgeInsets::all(16)})}));
  ui::Widgets buttons;
  if (encrypted) {
    buttons.push_back(MyButton({.onPressed = [this] { ui::unawaited(remove(), "ChangePasswordDialog.remove"); },
                                .debugLabel = "change_password_remove",
                                .label = std::string(texts.removePassword())}));
  }
  buttons.push_back(ui::Spacer());
  buttons.push_back(MyButton({.onPressed = [close = dialogCloser(context)] { close({}); },
                              .label = upper(texts.cancel())}));
  std::function<void()> ok;
  if (controller_->passwordsMatched) ok = [this] { ui::unawaited(submit(), "ChangePasswordDialog.submit"); };
  buttons.push_back(MyButton({.onPressed = std::move(ok),
                              .active = true,
                              .debugLabel = "change_password_submit",
                              .label = upper(texts.ok())}));
  children.push_back(ui::Padding({.padding = ui::EdgeInsets::all(16), .child = ui::Row({.children = std::move(buttons)})}));
  return ui::Column({.children = std::move(children)});
}

std::unique_ptr<ui::StateBase> ChangePasswordDialog::createState() const {
  return std::make_unique<ChangePasswordDialogState>();
}

ui::Future<void> showChangePasswordDialog(const ui::BuildContext& context, std::shared_ptr<EditorWorkspace> workspace) {
  auto busy = std::make_shared<bool>(false);
  // No click outside closes it, so that nothing leaves the work half done;
  // Cancel or Escape closes it while idle. Built before the wait:
  // temporaries inside a co_await expression do not live long enough with
  // every compiler.
  MyDialogOptions options{.barrierDismissible = false,
                          .escapeCloses = [busy] { return !*busy; },
                          .canAutoFocus = false,
                          .height = ChangePasswordDialog::kHeight,
                          .width = ChangePasswordDialog::kWidth};
  ui::Future<std::optional<bool>> closed =
      showMyDialog<bool>(ChangePasswordDialog(std::move(workspace), busy), context, std::move(options));
  co_await closed;
}

}  // namespace folivra
