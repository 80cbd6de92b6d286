#pragma once

#include <memory>

#include "ui/widgets/framework.h"

namespace folivra {

class Editor;

// Asks for the password of a document that the engine cannot open without
// one. It follows the editor's password requests: after a wrong password
// the field keeps the text, "Invalid Password" shows in the error colour and
// Unlock stays off until the text changes. The owner rebuilds it on every
// request (they notify the editor's load phase).
class PasswordView : public ui::StatefulWidget {
 public:
  explicit PasswordView(Editor& editor, ui::Key key = {}) : ui::StatefulWidget(std::move(key)), editor(&editor) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Editor* editor;

  // How long Unlock stays off after a press, so that a double press sends
  // one password.
  static constexpr auto kUnlockingTime = std::chrono::milliseconds(200);
};

}  // namespace folivra
