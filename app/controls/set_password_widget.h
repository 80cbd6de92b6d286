#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "l10n/text_key.h"
#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/text_editing_controller.h"

namespace folivra {

// The owner's handle on a pair of fields that set a new password: the
// password typed, whether its confirmation matches, and a way to clear both.
class SetPasswordController {
 public:
  // `isRunning` tells whether the owner's operation runs (the fields then
  // look dimmed); `onChanged` runs after every change of either field.
  SetPasswordController(std::function<bool()> isRunning, std::function<void()> onChanged)
      : isRunning(std::move(isRunning)), onChanged(std::move(onChanged)) {}

  std::function<bool()> isRunning;
  std::function<void()> onChanged;
  // The first field's: its text is the new password.
  const std::shared_ptr<ui::TextEditingController> textController = std::make_shared<ui::TextEditingController>();
  // The second field's. Both are the owner's, so that a pair that gives way
  // to something else for a while shows what was typed when it is back.
  const std::shared_ptr<ui::TextEditingController> confirmationController =
      std::make_shared<ui::TextEditingController>();
  // Both fields hold the same text, and it is not empty.
  bool passwordsMatched = false;

  // Clears both fields; the verdict shows at the owner's next rebuild.
  // Nothing while no pair is shown for this controller.
  void reset() {
    if (resetHandler_) resetHandler_();
  }
  // Called by the pair's state as it is set up and disposed.
  void attachReset(const void* owner, std::function<void()> handler) {
    resetOwner_ = owner;
    resetHandler_ = std::move(handler);
  }
  void detachReset(const void* owner) {
    if (resetOwner_ != owner) return;
    resetOwner_ = nullptr;
    resetHandler_ = nullptr;
  }

 private:
  const void* resetOwner_ = nullptr;
  std::function<void()> resetHandler_;
};

// The pair of password fields with the live verdict under them.
class SetPasswordWidget : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    std::shared_ptr<SetPasswordController> controller;
    ui::EdgeInsets insets;
    std::optional<ui::Color> backgroundColor;  // unset: the theme's dark primary colour
    std::optional<ui::Color> borderColor;      // unset: grey 300
  };
  explicit SetPasswordWidget(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;

  // The verdict's colours: matched or not, and lighter while the owner's
  // operation runs.
  static constexpr ui::Color kMatched{0xFF43A047}, kNotMatched{0xFFE53935};
  static constexpr ui::Color kMatchedRunning{0xFFA5D6A7}, kNotMatchedRunning{0xFFEF9A9A};
};

class SetPasswordWidgetState : public ui::State<SetPasswordWidget> {
 public:
  const ui::TextEditingController& confirmation() const { return *controller().confirmationController; }
  TextKey message() const { return message_; }

  // Sets the verdict from the two texts, compared exactly.
  void checkPasswords();
  // After a change of either field: the verdict, a rebuild, the owner.
  void onPasswordFieldChanged();
  // Clears both fields and the verdict, without rebuilding.
  void reset();

  void initState() override;
  void didUpdateWidget(const SetPasswordWidget& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  SetPasswordController& controller() const { return *widget().args.controller; }
  void attach(SetPasswordController& controller);

  TextKey message_ = TextKey::passwordIsEmpty;
};

}  // namespace folivra
