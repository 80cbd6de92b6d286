#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/foundation/future.h"
#include "ui/painting/color.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

// Asks for the password of one locked file. A click outside does not close
// it: Cancel or Escape gives nothing, OK or Enter the field's text, also
// when empty.
class GetPasswordDialog : public ui::StatelessWidget {
 public:
  static constexpr double kWidth = 480;
  static constexpr double kHeight = 280;
  static constexpr ui::Color kErrorColor{0xFFF44336};
  struct Args {
    ui::Key key;
    std::string path;
    // The line that says the last password was wrong.
    bool showError = false;
    // The caller's, made anew for every question.
    std::shared_ptr<ui::TextEditingController> controller;
  };
  explicit GetPasswordDialog(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  // Shows the dialog over `context`'s navigator as "dialog/getpassword".
  static ui::Future<std::optional<std::string>> show(const ui::BuildContext& context, Args args);
};

}  // namespace folivra
