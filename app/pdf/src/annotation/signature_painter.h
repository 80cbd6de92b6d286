#pragma once

#include <vector>

#include "pdf/src/annotation/path_list.h"
#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/framework.h"

namespace folivra {

class SignatureSample;

// Draws a signature sample's strokes scaled uniformly to fit the box: a
// sample that fills the width is centred vertically, one that fills the
// height stays at the left. The stroke width scales with the strokes.
class SignaturePainter : public ui::CustomPainter {
 public:
  SignaturePainter(ui::Color color, double thickness, ui::Size sampleSize, std::vector<Stroke> paths)
      : color_(color), thickness_(thickness), sampleSize_(sampleSize), paths_(std::move(paths)) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override;
  bool shouldRepaint(const ui::CustomPainter& oldPainter) const override;

 private:
  ui::Color color_;
  double thickness_;
  ui::Size sampleSize_;
  std::vector<Stroke> paths_;
};

// The sample in `color` (not its own) inside a box of `size`, 4 in from every side.
ui::WidgetRef buildSignatureSampleWidget(const SignatureSample& sample, ui::Color color, ui::Size size);

}  // namespace folivra
