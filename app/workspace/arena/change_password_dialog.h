#pragma once

#include <memory>
#include <string>

#include "controls/set_password_widget.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace folivra {

class EditorWorkspace;

// Sets, changes or removes the password of an open document: the engine
// takes the new password, the document is saved (through Save As when it
// has no writable file), and the tab reloads from the file written. A
// refused change, a failed save or a Save As given up keeps the dialog open
// with what was typed, and the tab with its changes. Only Cancel or Escape
// closes it, and only while idle; a change no save wrote is then given back.
class ChangePasswordDialog : public ui::StatefulWidget {
 public:
  static constexpr double kWidth = 460;
  static constexpr double kHeight = 300;

  ChangePasswordDialog(std::shared_ptr<EditorWorkspace> workspace, std::shared_ptr<bool> busy, ui::Key key = {})
      : StatefulWidget(std::move(key)), workspace(std::move(workspace)), busy(std::move(busy)) {}
  std::unique_ptr<ui::StateBase> createState() const override;

  // Shared: the work started outlives a window that closes meanwhile.
  std::shared_ptr<EditorWorkspace> workspace;
  // Set while the dialog works.
  std::shared_ptr<bool> busy;
};

class ChangePasswordDialogState : public ui::State<ChangePasswordDialog> {
 public:
  enum class Action { none, encrypting, decrypting };

  bool busy() const { return *widget().busy; }
  Action action() const { return action_; }
  const SetPasswordController& controller() const { return *controller_; }

  // Protects the document with the password typed.
  ui::Future<void> submit();
  // Takes the protection away.
  ui::Future<void> remove();

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::Future<void> submitWithPassword(std::string password);
  void setBusy(bool busy);

  std::shared_ptr<SetPasswordController> controller_;
  Action action_ = Action::none;
  // The engine took a change that no save has written yet.
  bool changePending_ = false;
};

// Opens the dialog over `context`'s navigator as "dialog/changepassword";
// completes when it closes.
ui::Future<void> showChangePasswordDialog(const ui::BuildContext& context, std::shared_ptr<EditorWorkspace> workspace);

}  // namespace folivra
