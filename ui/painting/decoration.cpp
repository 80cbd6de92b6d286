/*
 * Paints the fill of a box and then its border on top, choosing between one stroke that follows
 * the shape and separate bands for differing sides.
 */
#include "ui/painting/decoration.h"

namespace ui {

Path BoxDecoration::outerPath(const Rect& rect) const {
  Path path;
  if (shape == BoxShape::circle) {
    // The circle is centred with the shortest side as diameter: a 100x60 box gets a circle 60
    // across.
    path.addOval(Rect::fromCenter(rect.center(), rect.size().shortestSide(), rect.size().shortestSide()));
  } else {
    path.addRRect({rect, borderRadius.value_or(BorderRadius::zero())});
  }
  return path;
}

void BoxDecoration::paint(Canvas& canvas, const Rect& rect) const {
  if (color) canvas.drawPath(outerPath(rect), Paint{.color = *color});
  if (!border) return;
  // Four absent sides also compare as uniform, so top is tested before it is dereferenced.
  if (border->isUniform() && border->top) {
    // A uniform border follows the shape, inset by half its width.
    const BorderSide& side = *border->top;
    if (side.width <= 0) return;
    Paint stroke{.color = side.color, .style = PaintingStyle::stroke, .strokeWidth = side.width};
    // A stroke is centred on its path. With width 4 the path moves in by 2 and the line covers the
    // outer 4 units of the box.
    Rect inner = rect.deflate(side.width / 2);
    if (shape == BoxShape::circle) {
      canvas.drawCircle(rect.center(), (rect.size().shortestSide() - side.width) / 2, stroke);
    } else {
      BorderRadius r = borderRadius.value_or(BorderRadius::zero());
      // Radii shrink by the same half width to keep the corners concentric, and stop at zero.
      auto in = [&](Radius c) { return Radius{std::max(0.0, c.x - side.width / 2), std::max(0.0, c.y - side.width / 2)}; };
      canvas.drawRRect({inner, {in(r.topLeft), in(r.topRight), in(r.bottomLeft), in(r.bottomRight)}}, stroke);
    }
    return;
  }
  // Sides of different widths are drawn as bands inside the box.
  auto band = [&](const std::optional<BorderSide>& side, Rect r) {
    if (side && side->width > 0) canvas.drawRect(r, Paint{.color = side->color});
  };
  // An absent side yields an empty rectangle here, which band then skips. Left and right come
  // last, so they paint over the corners.
  band(border->top, Rect::fromLTRB(rect.left, rect.top, rect.right, rect.top + (border->top ? border->top->width : 0)));
  band(border->bottom,
       Rect::fromLTRB(rect.left, rect.bottom - (border->bottom ? border->bottom->width : 0), rect.right, rect.bottom));
  band(border->left, Rect::fromLTRB(rect.left, rect.top, rect.left + (border->left ? border->left->width : 0), rect.bottom));
  band(border->right,
       Rect::fromLTRB(rect.right - (border->right ? border->right->width : 0), rect.top, rect.right, rect.bottom));
}

}  // namespace ui
