#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace ui {
class FocusNode;
class TextEditingController;
}  // namespace ui

namespace folivra {

// A single obscured field for a password, 32 high on a rounded box. An
// inactive field only looks dimmed: it still takes input. It takes the
// focus once shown.
class PasswordTextField : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    bool active = true;
    std::optional<ui::Color> borderColor;  // unset: the theme's field border
    ui::FocusNode* focusNode = nullptr;
    std::optional<double> width;  // unset: the width the parent gives
    std::string hintText;
    std::shared_ptr<ui::TextEditingController> controller;
    std::function<void(const std::string&)> onSubmitted;
    std::function<void(const std::string&)> onChanged;
  };
  explicit PasswordTextField(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;

  static constexpr double kHeight = 32;
};

}  // namespace folivra
