/*
 * Turns a paint callback into a widget: each build wraps a copy of the callback in a new painter,
 * inside a box of the same size as the painted area.
 */
#include "base/src/simple_canvas.h"

#include "ui/widgets/basic.h"

namespace folivra {

namespace {

class CallbackPainter : public ui::CustomPainter {
 public:
  explicit CallbackPainter(SimpleCanvas::PaintCallback onPaint) : onPaint_(std::move(onPaint)) {}
  void paint(ui::Canvas& canvas, ui::Size size) const override {
    // Calling an empty std::function would throw; without a callback nothing is painted.
    if (onPaint_) onPaint_(canvas, size);
  }

 private:
  SimpleCanvas::PaintCallback onPaint_;
};

}  // namespace

ui::WidgetRef SimpleCanvas::build(ui::BuildContext&) const {
  return ui::SizedBox({
      .width = args.width,
      .height = args.height,
      .child = ui::CustomPaint({.painter = std::make_shared<CallbackPainter>(args.onPaint),
                                .size = {args.width, args.height}}),
  });
}

}  // namespace folivra
