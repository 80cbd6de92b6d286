/*
 * Draws the overlay of a crop selection: a veil over the surroundings and marks at the corners of
 * the kept area. The widget moves the crop rectangle into the outer rectangle's coordinates, then
 * stacks two painters, the veil filling the box and the marks on a surface exactly as large as the
 * crop. The marks come later in the stack, so they paint over the veil. The overlay takes no
 * pointer events.
 */
#include "controls/crop_box.h"

#include "ui/painting/path.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/basic.h"

namespace folivra {

namespace {

// Veils the whole box except the crop rectangle.
class VeilPainter : public ui::CustomPainter {
 public:
  explicit VeilPainter(ui::Rect crop) : crop_(crop) {}
  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::Rect box = ui::Rect::fromLTWH(0, 0, size.width, size.height);
    ui::Path outside;
    // Even-odd leaves out points inside both rectangles, which cuts the hole. Parts of the crop
    // beyond the box count as inside the path, but drawing only `box` keeps them unpainted.
    outside.setFillType(ui::PathFillType::evenOdd);
    outside.addRect(box);
    outside.addRect(crop_);
    canvas.save();
    canvas.clipPath(outside);
    canvas.drawRect(box, ui::Paint{.color = CropBox::kVeilColor});
    canvas.restore();
  }
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    return static_cast<const VeilPainter&>(old).crop_ != crop_;
  }

 private:
  ui::Rect crop_;
};

// From each corner of its surface, two strokes inward along the edges.
class CornerMarksPainter : public ui::CustomPainter {
 public:
  explicit CornerMarksPainter(double lineWidth) : lineWidth_(lineWidth) {}
  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::Paint paint{.color = CropBox::kMarkColor,
                          .style = ui::PaintingStyle::stroke,
                          .strokeWidth = lineWidth_,
                          .strokeCap = ui::StrokeCap::square};
    const double w = size.width, h = size.height, l = CropBox::kMarkLength;
    struct Corner {
      ui::Offset at;
      double dx, dy;  // inward along the edges
    };
    // The signs turn each stroke inward: from {w, h} they end at {w - l, h} and {w, h - l}. The
    // length is fixed, so marks overlap when a side is shorter than 2 * l.
    for (const Corner& c : {Corner{{0, 0}, l, l}, Corner{{w, 0}, -l, l}, Corner{{0, h}, l, -l}, Corner{{w, h}, -l, -l}}) {
      canvas.drawLine(c.at, c.at + ui::Offset{c.dx, 0}, paint);
      canvas.drawLine(c.at, c.at + ui::Offset{0, c.dy}, paint);
    }
  }
  bool shouldRepaint(const ui::CustomPainter& old) const override {
    return static_cast<const CornerMarksPainter&>(old).lineWidth_ != lineWidth_;
  }

 private:
  double lineWidth_;
};

}  // namespace

ui::WidgetRef CropBox::build(ui::BuildContext&) const {
  // With the outer rectangle at (20, 30), a crop at (50, 70) becomes (30, 40).
  const ui::Rect crop = args.cropRect.shift(-args.outerRect.topLeft());
  return ui::IgnorePointer({
      .child = ui::SizedBox({
          .width = args.outerRect.width(),
          .height = args.outerRect.height(),
          // The marks of a crop rectangle reaching beyond the box stand
          // outside it.
          .child = ui::Stack({
              .clip = ui::Clip::none,
              .children =
                  {
                      ui::Positioned::fill(ui::CustomPaint({.painter = std::make_shared<VeilPainter>(crop)})),
                      ui::Positioned({
                          .left = crop.left,
                          .top = crop.top,
                          .width = crop.width(),
                          .height = crop.height(),
                          .child = ui::CustomPaint({.painter = std::make_shared<CornerMarksPainter>(args.lineWidth)}),
                      }),
                  },
          }),
      }),
  });
}

}  // namespace folivra
