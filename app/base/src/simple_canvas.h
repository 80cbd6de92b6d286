#pragma once

#include <functional>

#include "ui/widgets/framework.h"
#include "ui/painting/geometry.h"

namespace ui {
class Canvas;
}

namespace folivra {

// An area of exactly width × height painted by a callback; it repaints on
// every rebuild.
class SimpleCanvas : public ui::StatelessWidget {
 public:
  using PaintCallback = std::function<void(ui::Canvas& canvas, ui::Size size)>;
  struct Args {
    ui::Key key;
    double width = 0;
    double height = 0;
    PaintCallback onPaint;
  };
  explicit SimpleCanvas(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext& context) const override;
  Args args;
};

}  // namespace folivra
