/*
 * Checks what a crop box paints and that it lets taps through. The painting test renders the box
 * on a white 100 by 100 surface for several crop rectangles, sorts single pixels into white, veil
 * or corner mark, and compares them with a table of probes. The input test lays the box over a tap
 * counter. Rectangles and probes share the coordinates of the surface.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/crop_box.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "test_paths.h"

namespace folivra {
namespace {

using ui::Rect;

enum class Pixel { white, veil, mark };

// The veil's grey follows from 189 × 0.8 + 255 × 0.2 = 202.2, hence 202 with a tolerance of 2 for
// rounding.
Pixel classify(ui::Color c) {
  if (c.red() == 255 && c.green() == 255 && c.blue() == 255) return Pixel::white;
  // Grey 0xBD at 80 % over white.
  if (std::abs(c.red() - 202) <= 2 && c.red() == c.blue()) return Pixel::veil;
  if (c.red() < 80) return Pixel::mark;
  // A value outside the enumerators, which name() turns into "other", so an unexpected colour
  // fails its probe instead of passing for one of the three.
  return Pixel(-1);
}

// Probes are compared by these words so that a failure prints "veil" or "mark" and not a number.
const char* name(Pixel p) {
  switch (p) {
    case Pixel::white: return "white";
    case Pixel::veil: return "veil";
    case Pixel::mark: return "mark";
  }
  return "other";
}

// A 100 × 100 white surface with the box placed at its outer rectangle.
ui::Image render(ui::WidgetTester& tester, Rect outer, Rect crop) {
  // The box is positioned at the outer rectangle's left and top, while both rectangles are handed
  // over in surface coordinates.
  tester.pumpWidget(ui::Stack({.children = {ui::Positioned({
                                   .left = outer.left,
                                   .top = outer.top,
                                   .child = CropBox({.lineWidth = 4, .outerRect = outer, .cropRect = crop}),
                               })}}));
  return tester.renderImage(ui::Colors::white);
}

TEST(CropBoxTest, VeilsOutsideTheCropAndMarksItsCorners) {
  const Rect outer = Rect::fromLTRB(10, 10, 90, 90);
  struct Probe {
    int x, y;
    Pixel expected;
  };
  struct Case {
    const char* name;
    Rect crop;
    std::vector<Probe> probes;
    const char* file;
  };
  // The veil is the outer rectangle minus the crop. In the first case it lies between 10..90 and
  // 30..70, so (20, 20) is veiled and (5, 5) is not. With equal rectangles nothing is left to
  // veil. A crop reaching beyond leaves the part below 60, and its marks stay at its own corners,
  // even outside the outer rectangle. In a crop 10 wide the marks of two corners meet, so (45,
  // 30), halfway along the edge, is marked.
  const Case cases[] = {
      {"inside",
       Rect::fromLTRB(30, 30, 70, 70),
       {{20, 20, Pixel::veil}, {50, 80, Pixel::veil}, {5, 5, Pixel::white}, {95, 50, Pixel::white},
        {50, 50, Pixel::white}, {34, 30, Pixel::mark}, {30, 34, Pixel::mark}, {66, 70, Pixel::mark},
        {70, 66, Pixel::mark}, {45, 30, Pixel::white}, {30, 45, Pixel::white}},
       "crop_box_inside.png"},
      {"equal to the outer rectangle",
       outer,
       {{50, 12, Pixel::white}, {12, 50, Pixel::white}, {50, 50, Pixel::white}, {14, 10, Pixel::mark},
        {86, 90, Pixel::mark}},
       "crop_box_equal.png"},
      {"reaching beyond it",
       Rect::fromLTRB(0, 0, 100, 60),
       {{50, 5, Pixel::white}, {50, 40, Pixel::white}, {50, 75, Pixel::veil}, {95, 75, Pixel::white},
        {4, 0, Pixel::mark}, {96, 60, Pixel::mark}},
       "crop_box_beyond.png"},
      {"narrower than 16",
       Rect::fromLTRB(40, 30, 50, 70),
       {{45, 30, Pixel::mark}, {45, 70, Pixel::mark}, {45, 50, Pixel::white}, {35, 50, Pixel::veil},
        {40, 38, Pixel::mark}, {37, 45, Pixel::veil}},
       "crop_box_narrow.png"},
  };
  ui::WidgetTester tester{{100, 100}};
  for (const Case& c : cases) {
    ui::Image image = render(tester, outer, c.crop);
    for (const Probe& p : c.probes) {
      EXPECT_STREQ(name(classify(image.pixelAt(p.x, p.y))), name(p.expected)) << c.name << " at " << p.x << "," << p.y;
    }
    // The image is kept in the build folder for looking at; failing to write it fails the test.
    EXPECT_TRUE(image.savePng(std::string(test_paths::buildDir()) + "/" + c.file));
  }
}

TEST(CropBoxTest, TakesNoInput) {
  ui::WidgetTester tester{{100, 100}};
  int taps = 0;
  // The content below the box, such as the crop handles' image, gets the taps.
  tester.pumpWidget(ui::Stack({.children = {
                                   ui::GestureDetector({.onTap = [&] { ++taps; },
                                                        .behavior = ui::HitTestBehavior::opaque,
                                                        .child = ui::SizedBox({.width = 100, .height = 100})}),
                                   CropBox({.outerRect = Rect::fromLTRB(0, 0, 100, 100),
                                            .cropRect = Rect::fromLTRB(20, 20, 80, 80)}),
                               }}));
  // The first tap lands on the veil and the second inside the crop, so both areas must let it
  // through to the detector.
  tester.tapAt({10, 10});
  tester.tapAt({50, 50});
  EXPECT_EQ(taps, 2);
}

}  // namespace
}  // namespace folivra
