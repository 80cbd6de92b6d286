#include <gtest/gtest.h>

#include <vector>

#include "pdf/src/viewport_geometry.h"

namespace folivra {
namespace {

// Three one-up slots, a landscape one in the middle, centred in a
// document 1066 wide.
const std::vector<ui::Rect> kMixed = {
    ui::Rect::fromLTWH(120, 0, 826, 1066),
    ui::Rect::fromLTWH(0, 1066, 1066, 826),
    ui::Rect::fromLTWH(120, 1892, 826, 1066),
};

// Two rows of two portrait slots.
const std::vector<ui::Rect> kTwoUp = {
    ui::Rect::fromLTWH(0, 0, 826, 1066),
    ui::Rect::fromLTWH(826, 0, 826, 1066),
    ui::Rect::fromLTWH(0, 1066, 826, 1066),
    ui::Rect::fromLTWH(826, 1066, 826, 1066),
};

TEST(ViewportGeometry, PageAtYGivesTheBandHoldingY) {
  struct Case {
    double y;
    int page;
  };
  for (const Case& c : std::vector<Case>{
           {-5, 0}, {0, 0}, {500, 0}, {1066.5, 1}, {1891, 1}, {1900, 2}, {2958, 2}, {5000, 2}}) {
    EXPECT_EQ(pageAtY(kMixed, c.y), c.page) << "y " << c.y;
  }
  EXPECT_EQ(pageAtY({}, 100), 0);
  // Inside a two-up row, the left page.
  EXPECT_EQ(pageAtY(kTwoUp, 500), 0);
  EXPECT_EQ(pageAtY(kTwoUp, 1500), 2);
}

TEST(ViewportGeometry, LastPageTakesTheRightPageOnlyWhenItShows) {
  const ui::Rect bothPagesOfRowTwo = ui::Rect::fromLTWH(0, 900, 1652, 400);
  EXPECT_EQ(lastPageInRect(kTwoUp, bothPagesOfRowTwo, true), 3);
  const ui::Rect leftColumnOnly = ui::Rect::fromLTWH(0, 900, 700, 400);
  EXPECT_EQ(lastPageInRect(kTwoUp, leftColumnOnly, true), 2);
  EXPECT_EQ(lastPageInRect(kMixed, ui::Rect::fromLTWH(0, 900, 1066, 400), false), 1);
}

TEST(ViewportGeometry, MostVisiblePageIsTheOneShowingMostOfItself) {
  // Equal shares: the earlier page.
  EXPECT_EQ(mostVisiblePageInRect(kTwoUp, ui::Rect::fromLTWH(0, 0, 1652, 600), true), 0);
  // Half of page 0 against all of the landscape page 1.
  EXPECT_EQ(mostVisiblePageInRect(kMixed, ui::Rect::fromLTWH(0, 533, 1066, 1359), false), 1);
  // Page 2 fills more of the view, but page 1 shows all of itself.
  EXPECT_EQ(mostVisiblePageInRect(kMixed, ui::Rect::fromLTWH(0, 1066, 1066, 1826), false), 1);
  EXPECT_EQ(mostVisiblePageInRect({}, ui::Rect::fromLTWH(0, 0, 100, 100), false), 0);
}

TEST(ViewportGeometry, FittingZoomOnEachAxisAndBoth) {
  const ui::Size view{800, 600};
  EXPECT_DOUBLE_EQ(*fittingZoom(view, {400, 1200}, false, true), 2);
  EXPECT_DOUBLE_EQ(*fittingZoom(view, {0, 1200}, true, false), 0.5);
  EXPECT_DOUBLE_EQ(*fittingZoom(view, {400, 1200}, true, true), 0.5);
  // No bounds but 0: a fitting may go beyond the zoom steps.
  EXPECT_DOUBLE_EQ(*fittingZoom(view, {40, 30}, true, true), 20);
  EXPECT_FALSE(fittingZoom({0, 0}, {400, 1200}, true, true));
  EXPECT_FALSE(fittingZoom(view, {0, 0}, true, false));
}

TEST(ViewportGeometry, ClampingKeepsTheViewInsideTheDocument) {
  const ui::Size view{800, 600};
  EXPECT_EQ(clampPosition({-10, 5000}, {1000, 3000}, view), (ui::Offset{0, 2400}));
  EXPECT_EQ(clampPosition({300, 100}, {1000, 3000}, view), (ui::Offset{200, 100}));
  // Narrower than the view: x is 0 whatever is asked.
  EXPECT_EQ(clampPosition({150, 100}, {500, 3000}, view), (ui::Offset{0, 100}));
  EXPECT_EQ(centringSpace(view, {500, 3000}), (ui::Offset{150, 0}));
}

TEST(ViewportGeometry, TheRevealingMoveIsTheLeastThatShowsTheRectangleWhole) {
  const ui::Rect view = ui::Rect::fromLTWH(100, 1000, 400, 300);
  struct Case {
    const char* name;
    ui::Rect rect;
    ui::Offset move;
  };
  const Case cases[] = {
      {"inside", ui::Rect::fromLTWH(150, 1100, 100, 20), {0, 0}},
      {"touching every edge", ui::Rect::fromLTWH(100, 1000, 400, 300), {0, 0}},
      {"below", ui::Rect::fromLTWH(150, 1500, 100, 20), {0, 220}},
      {"above and to the left", ui::Rect::fromLTWH(20, 900, 100, 20), {-80, -100}},
      {"cut by the right edge", ui::Rect::fromLTWH(450, 1100, 100, 20), {50, 0}},
      {"taller than the view, partly shown", ui::Rect::fromLTWH(150, 1200, 100, 500), {0, 0}},
      {"taller than the view, wholly below", ui::Rect::fromLTWH(150, 1400, 100, 500), {0, 400}},
      {"wider than the view, wholly to the left", ui::Rect::fromLTWH(-500, 1100, 450, 20), {-600, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(revealingMove(view, c.rect), c.move) << c.name;
}

}  // namespace
}  // namespace folivra
