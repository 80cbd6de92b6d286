#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "controls/popup.h"
#include "ui/foundation/timer.h"
#include "ui/widgets/framework.h"

namespace folivra {

// A bar button that opens a popup under itself. While the popup is open the
// button shows highlighted and cannot be pressed, and the pointer presses
// inside the bar are held and come back once it has closed, so a press on
// another button of the bar both closes the popup and acts.
class FloatingbarDialogButton : public ui::StatefulWidget {
 public:
  // A button made to open at once does so this long after its first build.
  static constexpr ui::Duration kOpenAtOnceDelay = std::chrono::milliseconds(100);
  // How long after the popup closed the button can be pressed again.
  static constexpr ui::Duration kReopenDelay = std::chrono::milliseconds(300);

  struct Args {
    ui::Key key;
    // The popup's name: its route is "popup/" + name.
    std::string popupName;
    std::string icon;
    // The popup's content; it closes the popup through its navigator.
    ContentsBuilder content;
    std::optional<std::string> tooltip;
    bool openAtOnce = false;
    // The bar the button sits in, whose box captures presses while the
    // popup is open; it outlives the button.
    const ui::BuildContext* bar = nullptr;
  };
  explicit FloatingbarDialogButton(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class FloatingbarDialogButtonState : public ui::State<FloatingbarDialogButton> {
 public:
  bool isOpen() const { return open_; }

  void initState() override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  ui::Future<void> onPressed();

  bool open_ = false;
  ui::Timer pending_;
  ui::Timer reopen_;
};

}  // namespace folivra
