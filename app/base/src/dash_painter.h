#pragma once

#include <string_view>
#include <vector>

#include "ui/painting/paint.h"
#include "ui/painting/path.h"
#include "ui/rendering/proxy_box.h"

namespace folivra {

enum class BorderType { Circle, RRect, Rect, Oval };

// "BorderType." followed by the value's name.
std::string_view borderTypeName(BorderType type);

// A dashed outline of a circle, rounded box, box or ellipse filling the
// painted area.
class DashPainter : public ui::CustomPainter {
 public:
  struct Args {
    double strokeWidth = 2;
    std::vector<double> dashPattern{3, 1};
    ui::Color color = ui::Colors::black;
    BorderType borderType = BorderType::Rect;
    double radius = 0;
    ui::StrokeCap strokeCap = ui::StrokeCap::butt;
    friend bool operator==(const Args&, const Args&) = default;
  };
  explicit DashPainter(Args args) : args(std::move(args)) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override;
  bool shouldRepaint(const ui::CustomPainter& oldPainter) const override;

  // The undashed outline for a box of `size`.
  static ui::Path outline(BorderType type, ui::Size size, double radius);

  Args args;
};

}  // namespace folivra
