/*
 * Strokes a border shape as dashes. paint builds the plain shape with outline, cuts it up by the
 * dash pattern through dashPath and strokes the result with the colour, width and cap held in
 * args. shouldRepaint compares those same args, so a painter rebuilt with equal settings does not
 * ask for a repaint.
 */
#include "base/src/dash_painter.h"

#include <algorithm>

#include "ui/painting/canvas.h"

namespace folivra {

std::string_view borderTypeName(BorderType type) {
  switch (type) {
    case BorderType::Circle: return "BorderType.Circle";
    case BorderType::RRect: return "BorderType.RRect";
    case BorderType::Rect: return "BorderType.Rect";
    case BorderType::Oval: return "BorderType.Oval";
  }
  return "BorderType.Rect";
}

ui::Path DashPainter::outline(BorderType type, ui::Size size, double radius) {
  ui::Path path;
  const ui::Rect box{0, 0, size.width, size.height};
  switch (type) {
    case BorderType::Circle: {
      // The largest circle that fits, centred along the longer side.
      double s = std::min(size.width, size.height);
      // For a size of 100 by 60, s is 60, left is 20 and top is 0: the circle spans x 20 to 80.
      double left = size.width > s ? (size.width - s) / 2 : 0;
      double top = size.height > s ? (size.height - s) / 2 : 0;
      path.addOval({left, top, left + s, top + s});
      break;
    }
    case BorderType::RRect: path.addRRect(ui::RRect::fromRectAndRadius(box, ui::Radius::circular(radius))); break;
    case BorderType::Rect: path.addRect(box); break;
    case BorderType::Oval: path.addOval(box); break;
  }
  return path;
}

void DashPainter::paint(ui::Canvas& canvas, ui::Size size) const {
  ui::Path dashes = ui::dashPath(outline(args.borderType, size, args.radius), args.dashPattern);
  canvas.drawPath(dashes, {.color = args.color,
                           .style = ui::PaintingStyle::stroke,
                           .strokeWidth = args.strokeWidth,
                           .strokeCap = args.strokeCap});
}

bool DashPainter::shouldRepaint(const ui::CustomPainter& oldPainter) const {
  // A painter of another class casts to null and counts as changed.
  auto* old = dynamic_cast<const DashPainter*>(&oldPainter);
  return !old || !(old->args == args);
}

}  // namespace folivra
