/*
 * Checks how lists and grids choose which children to build, where they place them and how far
 * they scroll. Most widget tests pump a view into an 800 by 600 window, move it through a
 * ScrollController and pump again before reading rects, because a jump shows only after the next
 * layout. Rows supplies keyed children and records the range the layout reports, so tests can
 * compare that range with the elements that exist. MeasuredExtents and GridGeometry, which hold
 * the arithmetic for row positions and cells, are also tested directly without a window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/rendering/grid_viewport.h"
#include "ui/rendering/measured_extents.h"
#include "ui/rendering/viewport_reveal.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/scroll_view.h"

namespace ui {
namespace {

// A row that counts how often rows were made and shows its index.
struct Rows {
  // Counts builder calls, including repeated ones for the same row, whereas builtRows() counts the
  // rows that exist now.
  int built = 0;
  // Starts at a value that is no row index, so a report that never came can't pass for a real
  // range.
  int first = -2, last = -2;
  // The returned function keeps a pointer to this object, which must therefore stay in place while
  // a list can still call it.
  IndexedWidgetBuilder builder(double height = 20) {
    return [this, height](BuildContext&, int i) -> WidgetRef {
      ++built;
      return SizedBox({.key = ValueKey(i), .height = height, .child = Text(std::to_string(i))});
    };
  }
  std::function<void(int, int)> report() {
    return [this](int f, int l) {
      first = f;
      last = l;
    };
  }
};

// Recognises rows by their being SizedBoxes with a key, as Rows makes them. Spacers without a key
// don't count, so a row builder must set keys for this to work.
int builtRows(WidgetTester& tester) {
  return tester.count(find::byElementPredicate(
      [](const Element& e) { return dynamic_cast<const SizedBox*>(&e.widget()) && e.widget().key; }));
}

TEST(ListViewTest, TenThousandRowsBuildOnlyTheVisibleOnesAndTheCache) {
  ScrollController controller;
  WidgetTester tester;  // 800 x 600
  Rows rows;
  tester.pumpWidget(ListView({.controller = &controller,
                              .itemExtent = 20,
                              .itemCount = 10000,
                              .itemBuilder = rows.builder(),
                              .onDidFinishLayout = rows.report()}));
  // 600 visible plus 250 of cache: rows 0 to 42.
  EXPECT_EQ(rows.first, 0);
  EXPECT_EQ(rows.last, 42);
  EXPECT_EQ(builtRows(tester), 43);
  // The largest offset is the content less one window: 200000 - 600 = 199400.
  EXPECT_EQ(controller.position()->maxScrollExtent(), 10000 * 20 - 600);

  controller.jumpTo(100000);
  tester.pump();
  // The integer division rounds down on purpose: 99750 / 20 gives row 4987, which starts at 99740
  // and reaches into the cache above. With 5042 as the last row, 56 rows exist.
  EXPECT_EQ(rows.first, (100000 - 250) / 20);
  EXPECT_EQ(rows.last, 5042);  // the row starting at 100840 reaches into the cache
  EXPECT_EQ(builtRows(tester), rows.last - rows.first + 1);
  EXPECT_FALSE(tester.any(find::byKey(ValueKey(0))));
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(5000))), Rect::fromLTWH(0, 0, 800, 20));

  controller.jumpTo(1e9);  // past the end: brought back to it
  tester.pump();
  EXPECT_EQ(controller.offset(), 10000 * 20 - 600);
  EXPECT_EQ(rows.last, 9999);
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(9999))).bottom, 600);
}

TEST(ListViewTest, ACacheAsLongAsTheListBuildsEveryRowWithReadableRects) {
  WidgetTester tester;
  Rows rows;
  // Global keys give access to a row's rect directly, and give none while the row is not built.
  std::vector<GlobalKey> keys(60);
  auto list = [&](std::optional<double> cache) {
    // Without an itemExtent the list has to measure its rows, whose heights repeat as 10, 20, 30.
    return ListView(
        {.cacheExtent = cache, .itemCount = 60, .itemBuilder = [&](BuildContext&, int i) -> WidgetRef {
           return SizedBox({.key = keys[i], .height = 10.0 + i % 3 * 10});
         }});
  };
  tester.pumpWidget(list(std::nullopt));
  // The default cache of 250 ends at 850, while the last row starts at 1170.
  EXPECT_FALSE(keys[59].rect());
  // A cache of 1320 is longer than the whole content of 1200, so every row is built, even those
  // far below the window.
  tester.pumpWidget(list(1.1 * 1200));  // total extent: 20 rows each of 10, 20 and 30
  double top = 0;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(keys[i].rect()) << i;
    EXPECT_EQ(keys[i].rect()->top, top) << i;
    top += 10.0 + i % 3 * 10;
  }
}

TEST(ListViewTest, MeasuredRowsStayAdjacentAndKeepTheViewStillWhenRowsAboveAreMeasured) {
  ScrollController controller;
  WidgetTester tester;
  Rows rows;
  // Rows of 20 and 60: unmeasured ones count as the average so far.
  auto builder = [&](BuildContext&, int i) -> WidgetRef {
    // Uneven heights make the estimate of 40 wrong for every single row, so errors in correcting
    // it would show.
    return SizedBox({.key = ValueKey(i), .height = i % 2 ? 60.0 : 20.0});
  };
  tester.pumpWidget(ListView({.controller = &controller,
                              .itemCount = 1000,
                              .itemBuilder = builder,
                              .onDidFinishLayout = rows.report()}));
  // Lands among rows that were never measured, so the position of everything above rests on the
  // average.
  controller.jumpTo(15000);
  tester.pump();
  for (int i = rows.first; i < rows.last; ++i) {
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(i))).bottom,
              tester.getRect(find::byKey(ValueKey(i + 1))).top);
  }
  // The first reported row may lie in the cache above the window. The loop skips rows that end at
  // or above the top edge to find one the user would see.
  int topRow = rows.first;
  while (tester.getRect(find::byKey(ValueKey(topRow))).bottom <= 0) ++topRow;
  double topRowAt = tester.getRect(find::byKey(ValueKey(topRow))).top;
  // 300 is more than the 250 of cache, so rows not measured before come in above. Their real
  // heights differ from the estimates, and the offset must absorb that difference.
  controller.jumpTo(controller.offset() - 300);  // rows above get measured
  tester.pump();
  // The row followed by the test must move by just the 300 scrolled, with no jump from the new
  // measurements.
  EXPECT_NEAR(tester.getRect(find::byKey(ValueKey(topRow))).top, topRowAt + 300, 1e-6);

  // Back at the start no estimate may be left over: row 0 sits exactly at the top and row 1
  // follows at its measured 20.
  controller.jumpTo(0);
  tester.pump();
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(0))).top, 0);
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(1))).top, 20);
}

TEST(ListViewTest, HorizontalListsAndFixedChildren) {
  WidgetTester tester;
  tester.pumpWidget(ListView({.scrollDirection = Axis::horizontal,
                              .itemExtent = 300,
                              .children = {Text("a"), Text("b"), Text("c"), Text("d")}}));
  EXPECT_EQ(tester.getRect(find::text("b")).left, 300);
  // Children fill the cross axis, here the window's height.
  EXPECT_EQ(tester.getSize(find::text("b")).height, 600);
  // Cell d starts at 900, outside the 800 wide window but before 1050, where the cache ends.
  EXPECT_TRUE(tester.any(find::text("d")));  // 900 is within the cache
}

// A reversed row (a strip in a right-to-left language) starts at the right
// edge; scrolling on moves it right, and revealing a row counts from the
// right edge too.
TEST(ListViewTest, AReversedRowRunsFromTheRightEdge) {
  ScrollController controller;
  WidgetTester tester;
  int tapped = -1;
  Widgets cells;
  for (int i = 0; i < 4; ++i) {
    cells.push_back(GestureDetector({.onTap = [&tapped, i] { tapped = i; }, .child = Text(std::to_string(i))}));
  }
  tester.pumpWidget(ListView({.scrollDirection = Axis::horizontal,
                              .controller = &controller,
                              .itemExtent = 300,
                              .children = std::move(cells),
                              .reverse = true}));
  const struct {
    double pixels;
    // Left edges of cells 0 to 2. At offset 0 the first cell ends at the right edge, 800 - 300 =
    // 500, and each next one lies 300 further left. An offset of 100 adds 100 to all three.
    double leftOf[3];
  } cases[] = {{0, {500, 200, -100}}, {100, {600, 300, 0}}};
  for (const auto& [pixels, leftOf] : cases) {
    controller.jumpTo(pixels);
    tester.pump();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tester.getRect(find::text(std::to_string(i))).left, leftOf[i]) << pixels;
  }
  // The offset is still 100 here, so cell 1 covers 300 to 600. The tap shows that hit testing
  // mirrors the cells as painting does.
  tester.tap(find::text("1"));
  EXPECT_EQ(tapped, 1);
  // Cell 3 starts three cells from the right edge, 3 * 300 = 900. This is more than the 400 the
  // list can scroll, so the result is not limited to the scroll range.
  EXPECT_EQ(getOffsetToReveal(tester.renderBox(find::text("3")), 0), 900);
  EXPECT_EQ(getOffsetToReveal(tester.renderBox(find::text("0")), 0), 0);
}

// A list that opens at a far row exactly, whether rows are measured or not,
// and still stops at its first and last rows.
TEST(ListViewTest, OpensAtACentreRowAndScrollsBothWaysWithinItsEnds) {
  // Runs once with a fixed extent and once with measured rows. All rows are 50 high, so the
  // average is exact and both runs must give the same numbers.
  for (std::optional<double> extent : {std::optional<double>(50), std::optional<double>()}) {
    ScrollController controller;
    WidgetTester tester;
    auto list = [&](int center, double anchor) {
      return ListView({.controller = &controller,
                       .itemExtent = extent,
                       .itemCount = 1000,
                       .itemBuilder = [](BuildContext&, int i) -> WidgetRef {
                         return SizedBox({.key = ValueKey(i), .height = 50});
                       },
                       .centerIndex = center,
                       .anchor = anchor});
    };
    tester.pumpWidget(list(600, 0));
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(600))).top, 0);
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(598))).top, -100);  // within the cache above
    // Offset 0 is where the centre row starts, so the rows before it lie at negative offsets, down
    // to -30000, and the 400 from it on reach to 20000 - 600.
    EXPECT_EQ(controller.offset(), 0);
    EXPECT_EQ(controller.position()->minScrollExtent(), -600 * 50);
    EXPECT_EQ(controller.position()->maxScrollExtent(), 400 * 50 - 600);
    controller.jumpTo(-600 * 50);
    tester.pump();
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(0))).top, 0);

    // Near the end the last row rests at the bottom, not at the top.
    tester.pumpWidget(Text("elsewhere"));
    tester.pumpWidget(list(995, 0));
    // Only 250 pixels of rows start at the centre, so the largest offset is negative, 250 - 600 =
    // -350, and the opening offset of 0 is brought back to it.
    EXPECT_EQ(controller.position()->maxScrollExtent(), 5 * 50 - 600);
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(999))).bottom, 600);

    tester.pumpWidget(Text("elsewhere"));
    tester.pumpWidget(list(10, 0.5));  // the centre row halfway down
    // The anchor is a share of the window, 0.5 * 600 = 300. Ten rows of 50 above the centre more
    // than fill that half, so the first row's limit doesn't interfere.
    EXPECT_EQ(tester.getRect(find::byKey(ValueKey(10))).top, 300);
  }
}

TEST(MeasuredExtentsTest, UnmeasuredRowsCountAsTheAverageAndLookupsAgreeWithStarts) {
  MeasuredExtents rows;
  rows.resize(10);
  // With nothing measured there is no average yet, and the rows count as 0.
  EXPECT_EQ(rows.total(), 0);
  rows.setMeasured(2, 10);
  rows.setMeasured(5, 30);  // average 20
  // Rows 0 and 1 count as 20 each and row 2 as its measured 10.
  EXPECT_EQ(rows.startOf(3), 50);
  EXPECT_EQ(rows.startOf(6), 20 + 20 + 10 + 20 + 20 + 30);
  EXPECT_EQ(rows.total(), 10 + 30 + 8 * 20);
  // The offsets lie on and just before row borders: 49 belongs to row 2 and 50 to row 3, since a
  // row includes its start but not its end. Anything past the end gives the last row, 9.
  for (double offset : {0.0, 19.9, 20.0, 49.0, 50.0, 139.0, 140.0, 1e9}) {
    int i = rows.indexAt(offset);
    EXPECT_TRUE(i == 9 || (rows.startOf(i) <= offset && offset < rows.startOf(i + 1))) << offset;
  }
  // A second measurement replaces the first, so the average becomes (10 + 10) / 2.
  rows.setMeasured(5, 10);
  EXPECT_EQ(rows.estimate(), 10);
  rows.resize(4);  // shrinking forgets the rows past the end
  EXPECT_EQ(rows.total(), 40);
  rows.clear();
  EXPECT_FALSE(rows.isMeasured(2));
}

TEST(GridGeometryTest, ColumnsCellsAndExtent) {
  struct Case {
    GridLayout layout;
    double width;
    int columns;
    double cellWidth, cellHeight;
  } cases[] = {
      {{.maxCrossAxisExtent = 150, .crossAxisSpacing = 10}, 800, 5, 152, 152},
      {{.maxCrossAxisExtent = 200, .childAspectRatio = 2}, 800, 4, 200, 100},
      {{.maxCrossAxisExtent = 200, .mainAxisExtent = 30}, 801, 5, 160.2, 30},
      {{.crossAxisCount = 3, .crossAxisSpacing = 5}, 310, 3, 100, 100},
      {{.maxCrossAxisExtent = 0, .childAspectRatio = 0},
       300,
       1,
       300,
       300},  // degenerate: one column, square cells
  };
  // The column count is the width over maximum plus spacing, rounded up: 800 / 160 = 5, leaving
  // (800 - 4 * 10) / 5 = 152 for each cell. One pixel more than 800 turns four columns of 200 into
  // five of 160.2. A given mainAxisExtent overrides the aspect ratio.
  for (const Case& c : cases) {
    GridGeometry g = GridGeometry::of(c.layout, c.width);
    EXPECT_EQ(g.columns, c.columns) << c.width;
    EXPECT_DOUBLE_EQ(g.cellCrossExtent, c.cellWidth) << c.width;
    EXPECT_DOUBLE_EQ(g.cellMainExtent, c.cellHeight) << c.width;
  }
  GridGeometry g = GridGeometry::of({.maxCrossAxisExtent = 100, .mainAxisSpacing = 4}, 400);
  EXPECT_EQ(g.contentExtent(0), 0);
  // Nine cells in four columns need three rows. Spacing lies between rows only, so there are two
  // gaps.
  EXPECT_EQ(g.contentExtent(9), 3 * 100 + 2 * 4);
}

TEST(GridViewTest, CellsArePlacedInRowsAndBuiltLazily) {
  ScrollController controller;
  WidgetTester tester;
  Rows rows;
  tester.pumpWidget(GridView({.controller = &controller,
                              .maxCrossAxisExtent = 150,
                              .mainAxisSpacing = 8,
                              .crossAxisSpacing = 10,
                              .itemCount = 1000,
                              .itemBuilder = rows.builder(),
                              .onDidFinishLayout = rows.report()}));
  // 5 columns of 152 by 152, rows 160 apart; 850 pixels reach into row 5.
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(6))), Rect::fromLTWH(162, 160, 152, 152));
  EXPECT_EQ(rows.first, 0);
  // Row 5 starts at 800, before the cache ends at 850, so six full rows of five are built.
  EXPECT_EQ(rows.last, 6 * 5 - 1);
  // 200 rows at 160 apart, less the 8 that would follow the last row, less the window.
  EXPECT_EQ(controller.position()->maxScrollExtent(), 200 * 160 - 8 - 600);
  controller.jumpTo(1600);
  tester.pump();
  // The division must round down before the multiplication: 1350 / 160 is row 8, whose first cell
  // is 40.
  EXPECT_EQ(rows.first, (1600 - 250) / 160 * 5);
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(50))).top, 0);
}

TEST(GridViewTest, RightToLeftRowsFillFromTheRightAndTapsReachTheCellDrawnThere) {
  int tapped = -1;
  WidgetTester tester;
  tester.pumpWidget(Directionality({
      .textDirection = TextDirection::rtl,
      .child = GridView({.maxCrossAxisExtent = 150,
                         .crossAxisSpacing = 10,
                         .itemCount = 12,
                         .itemBuilder = [&tapped](BuildContext&, int index) -> WidgetRef {
                           // The child draws nothing that could be hit, so opaque behaviour lets
                           // the whole cell take the tap.
                           return GestureDetector({.key = ValueKey(index),
                                                   .onTap = [&tapped, index] { tapped = index; },
                                                   .behavior = HitTestBehavior::opaque,
                                                   .child = SizedBox::expand()});
                         }}),
  }));
  // 5 columns of 152 on 800 pixels: the first cell at the right edge.
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(0))), Rect::fromLTWH(648, 0, 152, 152));
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(1))).right, 638);
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(5))), Rect::fromLTWH(648, 152, 152, 152));
  // The point is in the rightmost column, 648 to 800, and the second row, 152 to 304. Filled from
  // the left, the grid would have cell 9 there.
  tester.tapAt({700, 200});
  EXPECT_EQ(tapped, 5);

  // A grid told its direction keeps it whatever the ambient one.
  tester.pumpWidget(Directionality({
      .textDirection = TextDirection::rtl,
      .child = GridView({.maxCrossAxisExtent = 150,
                         .itemCount = 12,
                         .itemBuilder = [](BuildContext&, int index) -> WidgetRef {
                           return SizedBox({.key = ValueKey(index)});
                         },
                         .textDirection = TextDirection::ltr}),
  }));
  EXPECT_EQ(tester.getRect(find::byKey(ValueKey(0))).left, 0);
}

}  // namespace
}  // namespace ui
