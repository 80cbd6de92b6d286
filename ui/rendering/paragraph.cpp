/*
 * Fits a text painter into box layout. Configuring compares the new text and options with the
 * painter's and asks for layout when either differs; layout runs the painter and clamps its size
 * to the constraints, and painting clips if the text came out larger than the box.
 */
#include "ui/rendering/paragraph.h"

namespace ui {

namespace {
bool sameOptions(const TextPainterOptions& a, const TextPainterOptions& b) {
  return a.textAlign == b.textAlign && a.textDirection == b.textDirection && a.maxLines == b.maxLines &&
         a.ellipsis == b.ellipsis && a.softWrap == b.softWrap;
}
}  // namespace

RenderParagraph::RenderParagraph(TextSpan text, TextPainterOptions options) : painter_(std::move(text), options) {}

void RenderParagraph::configure(TextSpan text, TextPainterOptions options) {
  bool changed = false;
  if (!(text == painter_.text())) {
    painter_.setText(std::move(text));
    changed = true;
  }
  if (!sameOptions(options, painter_.options())) {
    painter_.setOptions(std::move(options));
    changed = true;
  }
  if (changed) markNeedsLayout();
}

void RenderParagraph::performLayout() {
  const BoxConstraints& c = constraints();
  painter_.layout(c.minWidth, c.hasBoundedWidth() ? c.maxWidth : kInfinity);
  // The painter keeps its own size, which may exceed the box; paint compares the two to decide on
  // clipping.
  setSize(c.constrain(painter_.size()));
}

void RenderParagraph::paint(PaintingContext& context, Offset offset) {
  Canvas& canvas = context.canvas();
  bool overflows = painter_.width() > size().width || painter_.height() > size().height;
  // The clip needs a save and a matching restore, so text that fits skips all three.
  if (overflows) {
    canvas.save();
    canvas.clipRect(Rect::fromOffsetSize(offset, size()));
  }
  painter_.paint(canvas, offset);
  if (overflows) canvas.restore();
}

double RenderParagraph::computeMinIntrinsicWidth(double) const { return painter_.minIntrinsicWidth(); }
double RenderParagraph::computeMaxIntrinsicWidth(double) const { return painter_.maxIntrinsicWidth(); }

double RenderParagraph::computeMinIntrinsicHeight(double width) const {
  // Measures with a painter of its own: laying out painter_ at a trial width would replace the
  // lines that paint is to draw.
  TextPainter measure(painter_.text(), painter_.options());
  measure.layout(0, width);
  return measure.height();
}

std::optional<double> RenderParagraph::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return painter_.computeDistanceToActualBaseline(baseline);
}

}  // namespace ui
