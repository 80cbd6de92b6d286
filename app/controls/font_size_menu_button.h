#pragma once

#include <array>
#include <functional>
#include <memory>

#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"

namespace ui {
class TextEditingController;
}

namespace folivra {

// A small box that shows a font size in points: the user types a size and
// presses Enter, or picks one of the common sizes from its menu. A size is
// only reported, never kept: the owner passes the new one back in.
class FontSizeMenuButton : public ui::StatefulWidget {
 public:
  // The menu's sizes, in order.
  static constexpr std::array<double, 20> kSizes{6, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                  17, 18, 24, 36, 48, 64, 72, 96, 144, 288};
  static constexpr double kWidth = 70;
  static constexpr double kHeight = 26;

  struct Args {
    ui::Key key;
    double size = 12;
    // Called with each size the user submits, typed or picked.
    std::function<void(double)> onSubmit;
  };
  explicit FontSizeMenuButton(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class FontSizeMenuButtonState : public ui::State<FontSizeMenuButton> {
 public:
  FontSizeMenuButtonState();
  ui::TextEditingController& controller() const { return *controller_; }

  // Shows the widget's size with one decimal.
  void format();
  // Reports the box's text as a size when it reads as an acceptable one
  // (see parseFontSize); otherwise shows the current size again.
  void submit();
  // Opens the menu of sizes under the box; a pick is shown and submitted.
  ui::Future<void> onTap();

  void initState() override { format(); }
  void didUpdateWidget(const FontSizeMenuButton& oldWidget) override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  std::shared_ptr<ui::TextEditingController> controller_;
};

}  // namespace folivra
