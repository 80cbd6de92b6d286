/*
 * Fits a sample's strokes into a box by scaling the canvas, so the stored points go to the path
 * unchanged. The widget builder hands the painter copies of the sample's thickness, size and
 * strokes, together with the colour the caller chose. A later change to the sample therefore shows
 * only once a new painter is built, and shouldRepaint then compares the two by value.
 */
#include "pdf/src/annotation/signature_painter.h"

#include <algorithm>
#include <limits>

#include "pdf/src/annotation/signature_sample.h"
#include "ui/painting/canvas.h"
#include "ui/painting/paint.h"
#include "ui/painting/path.h"
#include "ui/widgets/basic.h"

namespace folivra {

void SignaturePainter::paint(ui::Canvas& canvas, ui::Size size) const {
  const double w = sampleSize_.width;
  const double h = sampleSize_.height;
  if ((!(w > 0) && !(h > 0)) || size.width <= 0 || size.height <= 0) return;
  // A straight sample has no extent on one side: the other one scales it.
  const double byWidth = w > 0 ? size.width / w : std::numeric_limits<double>::infinity();
  const double byHeight = h > 0 ? size.height / h : std::numeric_limits<double>::infinity();
  // The smaller factor keeps both sides within the box. The early return leaves at least one
  // finite factor. A 100 by 20 sample in a 200 by 100 box has factors 2 and 5, so it is drawn at 2
  // and shifted down by (100 / 2 - 20) / 2 = 15 sample units, which is 30 in the box.
  const double c = std::min(byWidth, byHeight);
  canvas.save();
  canvas.scale(c, c);
  // Filling the width, the sample is centred vertically; filling the height,
  // it keeps to the left.
  if (byWidth < byHeight) canvas.translate(0, (size.height / c - h) / 2);
  const ui::Paint paint{.color = color_, .style = ui::PaintingStyle::stroke, .strokeWidth = thickness_,
                        .isAntiAlias = true};
  for (const Stroke& stroke : paths_) {
    // A lone point has no segment to draw, so it leaves no mark.
    if (stroke.size() < 2) continue;
    ui::Path path;
    path.moveTo(stroke[0].dx, stroke[0].dy);
    for (std::size_t i = 1; i < stroke.size(); ++i) path.lineTo(stroke[i].dx, stroke[i].dy);
    canvas.drawPath(path, paint);
  }
  canvas.restore();
}

bool SignaturePainter::shouldRepaint(const ui::CustomPainter& oldPainter) const {
  // A painter of another type gives null here and forces a repaint, as there is nothing to compare
  // with.
  const auto* old = dynamic_cast<const SignaturePainter*>(&oldPainter);
  return !old || old->color_ != color_ || old->thickness_ != thickness_ || old->sampleSize_ != sampleSize_ ||
         old->paths_ != paths_;
}

ui::WidgetRef buildSignatureSampleWidget(const SignatureSample& sample, ui::Color color, ui::Size size) {
  const PathList& pathList = sample.pathList();
  return ui::SizedBox({
      .width = size.width,
      .height = size.height,
      .child = ui::Padding({
          .padding = ui::EdgeInsets::all(4),
          .child = ui::CustomPaint({
              .painter = std::make_shared<SignaturePainter>(color, sample.thickness(), pathList.size(),
                                                           pathList.paths()),
              .size = size,
          }),
      }),
  });
}

}  // namespace folivra
