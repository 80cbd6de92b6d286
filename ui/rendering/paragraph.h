/*
 * Wraps one text painter as a box, so that layout, painting, width queries and the baseline all
 * work from the same text and options.
 */
#pragma once

#include "ui/painting/text_painter.h"
#include "ui/rendering/render_box.h"

namespace ui {

// Lays out and paints a text span; text that does not fit is clipped.
class RenderParagraph : public RenderBox {
 public:
  RenderParagraph(TextSpan text, TextPainterOptions options);
  void configure(TextSpan text, TextPainterOptions options);
  const TextPainter& textPainter() const { return painter_; }
  const char* debugName() const override { return "RenderParagraph"; }

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  // The whole box takes hits, including blank space beside short lines.
  bool hitTestSelf(Offset) override { return true; }
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  // Once the width is given, the text wraps one way and has one height, so the smallest and
  // largest heights agree.
  double computeMaxIntrinsicHeight(double width) const override { return computeMinIntrinsicHeight(width); }
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  TextPainter painter_;
};

}  // namespace ui
