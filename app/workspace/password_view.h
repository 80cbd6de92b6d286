#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class EditorWorkspace;

// Asks for the password of a document that the engine cannot open without
// one. It follows the editor's password requests: after a wrong password
// the field keeps the text, "Invalid Password" shows in the error colour and
// Unlock stays off until the text changes. The owner rebuilds it on every
// request (they notify the editor's load phase).
class PasswordView : public ui::StatefulWidget {
 public:
  explicit PasswordView(std::shared_ptr<EditorWorkspace> workspace, ui::Key key = {})
      : ui::StatefulWidget(std::move(key)), workspace(std::move(workspace)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  // Shared: a password on its way outlives a tab closed meanwhile.
  std::shared_ptr<EditorWorkspace> workspace;

  // How long Unlock stays off after a press, so that a double press sends
  // one password.
  static constexpr auto kUnlockingTime = std::chrono::milliseconds(200);
};

}  // namespace folivra
