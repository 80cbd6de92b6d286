/*
 * Checks the outlines DashPainter builds for each border type, the text names of those types, and
 * the dashes it really paints. The last test paints a small box through SimpleCanvas, renders the
 * tree to an image and samples single pixels.
 */
#include <gtest/gtest.h>

#include "base/src/dash_painter.h"
#include "base/src/simple_canvas.h"
#include "ui/painting/canvas.h"
#include "ui/painting/image.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "test_paths.h"

namespace folivra {
namespace {

// The circle's diameter is the shorter side, and the rest of the longer side is split evenly: in a
// 40 by 20 box, (40 - 20) / 2 = 10, so it runs from 10 to 30.
TEST(DashPainter, CircleIsTheLargestCentredAlongTheLongerSide) {
  struct Case {
    ui::Size box;
    ui::Rect circle;
  };
  const Case cases[] = {
      {{40, 20}, {10, 0, 30, 20}},
      {{20, 40}, {0, 10, 20, 30}},
      {{30, 30}, {0, 0, 30, 30}},
  };
  for (const Case& c : cases) {
    ui::Rect bounds = DashPainter::outline(BorderType::Circle, c.box, 0).getBounds();
    EXPECT_NEAR(bounds.left, c.circle.left, 1e-9);
    EXPECT_NEAR(bounds.top, c.circle.top, 1e-9);
    EXPECT_NEAR(bounds.right, c.circle.right, 1e-9);
    EXPECT_NEAR(bounds.bottom, c.circle.bottom, 1e-9);
  }
  EXPECT_EQ(DashPainter::outline(BorderType::Oval, {40, 20}, 0).getBounds(), (ui::Rect{0, 0, 40, 20}));
  EXPECT_EQ(DashPainter::outline(BorderType::RRect, {40, 20}, 6).getBounds(), (ui::Rect{0, 0, 40, 20}));
  // With radius 6 the corner's arc is centred on (6, 6). The point lies about 7.8 from there, so
  // it is cut off, while Rect ignores the radius and keeps it.
  EXPECT_FALSE(DashPainter::outline(BorderType::RRect, {40, 20}, 6).contains({0.5, 0.5}));
  EXPECT_TRUE(DashPainter::outline(BorderType::Rect, {40, 20}, 6).contains({0.5, 0.5}));
}

TEST(DashPainter, TextFormsNameTheType) {
  EXPECT_EQ(borderTypeName(BorderType::Circle), "BorderType.Circle");
  EXPECT_EQ(borderTypeName(BorderType::RRect), "BorderType.RRect");
  EXPECT_EQ(borderTypeName(BorderType::Rect), "BorderType.Rect");
  EXPECT_EQ(borderTypeName(BorderType::Oval), "BorderType.Oval");
}

// A dashed box drawn through SimpleCanvas, 10 in from the surface's corner.
TEST(DashPainter, DashesStartDrawnAtTheContoursStartAndAlternate) {
  ui::WidgetTester tester{{100, 60}};
  ui::Size painted;
  DashPainter painter({.strokeWidth = 2, .dashPattern = {4, 4}, .color = ui::Colors::black,
                       .borderType = BorderType::Rect});
  tester.pumpWidget(ui::Align({
      .alignment = ui::Alignment::topLeft(),
      .child = ui::Padding({
          .padding = ui::EdgeInsets::all(10),
          .child = SimpleCanvas({.width = 40, .height = 24, .onPaint = [&](ui::Canvas& canvas, ui::Size size) {
                                   painted = size;
                                   painter.paint(canvas, size);
                                 }}),
      }),
  }));
  EXPECT_EQ(painted, (ui::Size{40, 24}));
  EXPECT_EQ(tester.getSize(ui::find::byType<SimpleCanvas>()), (ui::Size{40, 24}));

  ui::Image image = tester.renderImage();
  tester.saveImage(std::string(test_paths::buildDir()) + "/dash_painter_rect.png");
  // Shifts box coordinates by the padding of 10. The first dash covers x 0 to 4, the gap 4 to 8
  // and the next dash 8 to 12, so the sampled pixels stay clear of the ends.
  auto drawn = [&](int x, int y) { return image.pixelAt(10 + x, 10 + y) == ui::Colors::black; };
  // Along the top edge from the top-left corner: 4 drawn, 4 skipped, again.
  EXPECT_TRUE(drawn(1, 0));
  EXPECT_TRUE(drawn(2, 0));
  EXPECT_FALSE(drawn(5, 0));
  EXPECT_FALSE(drawn(6, 0));
  EXPECT_TRUE(drawn(9, 0));
  EXPECT_FALSE(drawn(14, 0));
  // Inside the box nothing is painted.
  EXPECT_EQ(image.pixelAt(30, 22), ui::Colors::white);

  // Equal arguments need no repaint even in another painter object; a changed pattern does.
  EXPECT_FALSE(painter.shouldRepaint(DashPainter(painter.args)));
  DashPainter other = painter;
  other.args.dashPattern = {2, 2};
  EXPECT_TRUE(painter.shouldRepaint(other));
}

}  // namespace
}  // namespace folivra
