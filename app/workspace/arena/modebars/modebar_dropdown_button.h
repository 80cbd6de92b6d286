#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "ui/foundation/timer.h"
#include "ui/painting/color.h"
#include "ui/widgets/framework.h"

namespace folivra {

// One tool of a mode bar: the tool's own button, and while the tool is
// selected a small arrow beside it that opens the tool's options in a popup,
// with a line under both in the tool's colour.
class ModebarDropdownButton : public ui::StatefulWidget {
 public:
  static constexpr double kArrowSlotWidth = 22;
  static constexpr ui::Duration kArrowSlideTime = std::chrono::milliseconds(160);
  // How long the arrow keeps pointing up after the popup closed.
  static constexpr ui::Duration kPopupOpenLinger = std::chrono::milliseconds(300);
  static constexpr double kUnderlineHeight = 3;

  struct Args {
    ui::Key key;
    // The popup's route is "popup/" + this.
    std::string popupName;
    ui::WidgetRef innerButton;
    // Shown in a column; without any, no arrow is offered.
    ui::Widgets popupChildren;
    bool isSelected = false;
    // Unset: the accent colour.
    std::optional<ui::Color> underlineColor;
  };
  explicit ModebarDropdownButton(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class ModebarDropdownButtonState : public ui::State<ModebarDropdownButton> {
 public:
  bool popupOpen() const { return popupOpen_; }
  bool showsArrow() const { return widget().args.isSelected && !widget().args.popupChildren.empty(); }
  // The arrow's press: the popup opens under the button.
  void onPressed();

  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  bool popupOpen_ = false;
  ui::Timer lingerTimer_;
};

}  // namespace folivra
