// Where a floating bar goes beside the selected element, and where the
// note's panel goes beside its note.

#include <gtest/gtest.h>

#include "workspace/arena/floatingbar/annotation_note_floatingbar.h"
#include "workspace/arena/floatingbar/floatingbar.h"

namespace folivra {
namespace {

using ui::Rect;

// Checks two placement functions against tables of rows worked out by hand, with no window or
// document. Each row gives a view, an element, the padding its handles take and a visible flag,
// plus the rectangle expected back. The tests copy the first four into a FloatingbarPlacement,
// call the function with a fixed width and compare the result. The expected rectangles share one
// coordinate space with the view, so a view that starts at 240 shifts the bounds too. Rows are
// independent and can be added in any order.
struct Case {
  const char* name;
  Rect view;
  Rect element;
  double handlePadding;
  bool visible;
  Rect expected;
};

// Across, the bar is centred on the element and then held 8 inside the view: an element from 300
// to 400 gives 350 - 100 = 250, while one from 0 to 40 gives -80, which becomes 8. Upwards, 300 -
// 4 - 16 - 38 = 242. The row with its top at 154 would still fit above, at 96, yet expects 200 +
// 20 = 220, so fitting inside the view is not enough. Every row here is visible, so the -1000
// results come from the rectangles alone.
TEST(FloatingbarPlacementTest, ABarGoesAboveBelowOrOnTheElementAndStaysInsideAcross) {
  // The bar is 200 wide and 38 high; the view 800 by 600 unless said.
  const Case cases[] = {
      {"out of the view", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(-300, -300, -100, -100), 4, true,
       Rect::fromLTWH(-1000, -1000, 200, 38)},
      {"touching the edge only", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(800, 300, 900, 350), 4, true,
       Rect::fromLTWH(-1000, -1000, 200, 38)},
      {"room above: 4 + 16 above it", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(300, 300, 400, 350), 4,
       true, Rect::fromLTWH(250, 242, 200, 38)},
      {"a text block's handles: 12 + 16 above it", Rect::fromLTWH(0, 0, 800, 600),
       Rect::fromLTRB(300, 300, 400, 350), 12, true, Rect::fromLTWH(250, 234, 200, 38)},
      {"exactly 114 above is not enough: below", Rect::fromLTWH(0, 0, 800, 600),
       Rect::fromLTRB(300, 154, 400, 200), 4, true, Rect::fromLTWH(250, 220, 200, 38)},
      {"near the top: below", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(300, 100, 400, 150), 4, true,
       Rect::fromLTWH(250, 170, 200, 38)},
      {"a text block near the top: 12 + 16 below", Rect::fromLTWH(0, 0, 800, 600),
       Rect::fromLTRB(300, 100, 400, 150), 12, true, Rect::fromLTWH(250, 178, 200, 38)},
      {"filling the view: centred on it", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(300, 100, 400, 550),
       4, true, Rect::fromLTWH(250, 306, 200, 38)},
      {"at the left edge: 8 in", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(0, 300, 40, 350), 4, true,
       Rect::fromLTWH(8, 242, 200, 38)},
      {"at the right edge: 8 in", Rect::fromLTWH(0, 0, 800, 600), Rect::fromLTRB(760, 300, 800, 350), 4, true,
       Rect::fromLTWH(592, 242, 200, 38)},
      {"beside a sidebar, at the view's left edge: 8 into the view", Rect::fromLTWH(240, 0, 560, 600),
       Rect::fromLTRB(240, 300, 280, 350), 4, true, Rect::fromLTWH(248, 242, 200, 38)},
      {"beside a sidebar, half under it: 8 into the view", Rect::fromLTWH(240, 0, 560, 600),
       Rect::fromLTRB(200, 300, 280, 350), 4, true, Rect::fromLTWH(248, 242, 200, 38)},
      {"under the sidebar only: out of view", Rect::fromLTWH(240, 0, 560, 600),
       Rect::fromLTRB(100, 300, 200, 350), 4, true, Rect::fromLTWH(-1000, -1000, 200, 38)},
      {"beside a find pad at the right: 8 inside the view", Rect::fromLTWH(0, 0, 560, 600),
       Rect::fromLTRB(520, 300, 600, 350), 4, true, Rect::fromLTWH(352, 242, 200, 38)},
      {"view narrower than the bar and margins: the right bound wins", Rect::fromLTWH(0, 0, 150, 600),
       Rect::fromLTRB(0, 300, 100, 350), 4, true, Rect::fromLTWH(-58, 242, 200, 38)},
  };
  for (const Case& c : cases) {
    const FloatingbarPlacement placement{c.view, c.element, c.handlePadding, c.visible};
    // Only the width is passed in; the height of 38 has to come from the function. A mismatch
    // doesn't stop the loop, and the row's name tells which one failed.
    EXPECT_EQ(Floatingbar::placeBeside(placement, 200), c.expected) << c.name;
  }
}

// The side is chosen by the room left inside the view. In the 700 wide view there is 330 at the
// left and 346 at the right, both under 1.2 * 320 = 384, so the panel is centred: 342 - 160 = 182.
// Down, it is centred on the note, 312 - 180 = 132, then held between the margins. In the 300 high
// view the bounds cross, and 300 - 360 - 8 = -68 beats 48.
TEST(FloatingbarPlacementTest, TheNotePanelGoesToTheRoomierSideOrCentredWithinTheTopAndBottomMargins) {
  // The panel is 320 wide and 360 high; a note's handles take 4, so 20 apart.
  const Case cases[] = {
      {"not in the visible document", Rect::fromLTWH(0, 0, 1000, 800), Rect::fromLTRB(100, 300, 124, 324), 4,
       false, Rect::fromLTWH(-1000, -1000, 320, 360)},
      {"more room at the right", Rect::fromLTWH(0, 0, 1000, 800), Rect::fromLTRB(100, 300, 124, 324), 4, true,
       Rect::fromLTWH(144, 132, 320, 360)},
      {"near the right edge: at its left", Rect::fromLTWH(0, 0, 1000, 800),
       Rect::fromLTRB(900, 300, 924, 324), 4, true, Rect::fromLTWH(560, 132, 320, 360)},
      {"equal room: at its right", Rect::fromLTWH(0, 0, 1024, 800), Rect::fromLTRB(500, 300, 524, 324), 4,
       true, Rect::fromLTWH(544, 132, 320, 360)},
      {"less than 1.2 panel widths either side: centred", Rect::fromLTWH(0, 0, 700, 800),
       Rect::fromLTRB(330, 300, 354, 324), 4, true, Rect::fromLTWH(182, 132, 320, 360)},
      {"near the top: 48 down at least", Rect::fromLTWH(0, 0, 1000, 800), Rect::fromLTRB(100, 0, 124, 24), 4,
       true, Rect::fromLTWH(144, 48, 320, 360)},
      {"near the bottom: 8 above the bottom at most", Rect::fromLTWH(0, 0, 1000, 800),
       Rect::fromLTRB(100, 760, 124, 784), 4, true, Rect::fromLTWH(144, 432, 320, 360)},
      {"a sidebar's room is no room: at its right", Rect::fromLTWH(400, 0, 600, 800),
       Rect::fromLTRB(560, 300, 584, 324), 4, true, Rect::fromLTWH(604, 132, 320, 360)},
      {"too low a view: the bottom bound wins", Rect::fromLTWH(0, 0, 1000, 300),
       Rect::fromLTRB(100, 100, 124, 124), 4, true, Rect::fromLTWH(144, -68, 320, 360)},
  };
  for (const Case& c : cases) {
    // The flag matters here: the first row's note lies well inside the view and is still sent to
    // -1000 because visible is false.
    const FloatingbarPlacement placement{c.view, c.element, c.handlePadding, c.visible};
    EXPECT_EQ(AnnotationNoteFloatingbar::placePanel(placement, 320), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace folivra
