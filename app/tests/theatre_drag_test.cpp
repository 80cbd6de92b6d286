/*
 * Checks how a row is dragged to a new place, in two layers. The first tests call the geometry
 * functions directly with tables of points and rectangles. The later ones mount a list or grid in
 * a widget tester, drive pointers over it and read back the drag session, the pictures in the
 * overlay and the controller's items. The fixture owns the tester, and one of its show methods
 * must run before a row can be looked up. Each test steps through press, move, release and the
 * animation that follows by pumping frames, then unmounts the tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "base/src/svg_icon.h"
#include "controls/container_views/collection_view.h"
#include "controls/container_views/row_drag_session.h"
#include "controls/container_views/drop_geometry.h"
#include "controls/container_views/theatre_widget.h"
#include "support/log_capture.h"
#include "test_paths.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/listenable_builder.h"
#include "ui/widgets/overlay.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Offset;
using ui::Rect;
using Controller = TheatreController<int>;
using Position = TheatrePosition<int>;
using Ints = std::vector<int>;

Rect ltwh(double l, double t, double w, double h) { return Rect::fromLTWH(l, t, w, h); }

// ---------------------------------------------------------------------------
// The geometry of a drop.

TEST(DropGeometryTest, AffinitySplitPoints) {
  struct Case {
    bool tree;
    Axis axis;
    Offset p;
    Affinity expected;
  };
  // With a row 100 by 50, a flat vertical list splits at 25 and a horizontal one at 50, and a
  // point exactly on the split counts as the end. A tree splits at a quarter and at three
  // quarters, 12.5 and 37.5, and both of these points belong to the centre.
  const ui::Size row{100, 50};
  const Case cases[] = {
      {false, Axis::vertical, {90, 24.99}, Affinity::start},
      {false, Axis::vertical, {90, 25}, Affinity::end},
      {false, Axis::horizontal, {49.99, 40}, Affinity::start},
      {false, Axis::horizontal, {50, 40}, Affinity::end},
      {true, Axis::vertical, {90, 12.49}, Affinity::start},
      {true, Axis::vertical, {90, 12.5}, Affinity::center},
      {true, Axis::vertical, {90, 37.5}, Affinity::center},
      {true, Axis::vertical, {90, 37.51}, Affinity::end},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computeDropAffinity(c.tree, c.axis, c.p, row), c.expected)
        << (c.tree ? "tree " : "flat ") << c.p.dx << "," << c.p.dy;
  }
}

// The work is split over two calls: placeholderOrigin finds where the line goes from the row, the
// gap and the affinity, and flatInsertLineRect gives it a thickness of 2 and a length 4 px short
// of the row at both ends. The two cells beside one gap must give the same line, so that the
// picture does not jump as the pointer crosses the gap.
TEST(DropGeometryTest, TheInsertionLineIsCentredInTheGap) {
  struct Case {
    const char* name;
    Axis axis;
    Rect row;
    double spacing;
    Affinity affinity;
    Rect expected;
  };
  const Case cases[] = {
      // A grid's cells 154 wide, 8 apart: the gap after the first cell runs
      // from 154 to 162, so a 2 px line centred in it spans 157 to 159.
      {"grid, before the second cell", Axis::horizontal, ltwh(162, 0, 154, 192.5), 8, Affinity::start,
       ltwh(157, 4, 2, 184.5)},
      {"grid, after the first cell", Axis::horizontal, ltwh(0, 0, 154, 192.5), 8, Affinity::end,
       ltwh(157, 4, 2, 184.5)},
      {"list, before a row", Axis::vertical, ltwh(0, 100, 400, 50), 0, Affinity::start, ltwh(4, 99, 392, 2)},
      {"list, after a row", Axis::vertical, ltwh(0, 100, 400, 50), 0, Affinity::end, ltwh(4, 149, 392, 2)},
      {"a line starting left of the window moves in by 1", Axis::horizontal, ltwh(0, 0, 100, 300), 8,
       Affinity::start, ltwh(-4, 4, 2, 292)},
  };
  for (const Case& c : cases) {
    Offset origin = placeholderOrigin(c.axis, c.row, c.spacing, c.affinity);
    EXPECT_EQ(flatInsertLineRect(c.axis, origin, c.row), c.expected) << c.name;
  }
  // A tree's marker starts at the drop row's indentation, 4 px above the line.
  EXPECT_EQ(treeInsertMarkerOrigin({0, 99}, ltwh(0, 100, 400, 50), ltwh(40, 100, 360, 50)), (Offset{44, 95}));
}

// An edge counts as near from 12 px: in a window 300 high, an anchor at y 288 turns the arrow and
// one at 287 does not. Near the left edge of a vertical list the anchor also moves to the row's
// right side, 40 + 100 = 140, and near the top edge of a horizontal one to the row's bottom, 60 +
// 50 = 110.
TEST(DropGeometryTest, TheArrowTurnsAwayFromTheWindowsEdges) {
  struct Case {
    const char* name;
    Axis axis;
    Offset anchor;
    InsertArrowPlacement expected;
  };
  const ui::Size window{400, 300};
  const Rect row = ltwh(40, 60, 100, 50);
  const Case cases[] = {
      {"vertical, bottom edge", Axis::vertical, {13, 288}, {{13, 288}, {-26, -12}, -45}},
      {"vertical, room all round", Axis::vertical, {13, 287}, {{13, 287}, {-24, 12}, -90}},
      {"vertical, top edge", Axis::vertical, {100, 12}, {{100, 12}, {-12, 24}, -135}},
      {"vertical, left and bottom edges", Axis::vertical, {12, 290}, {{140, 290}, {14, -26}, 45}},
      {"vertical, left edge", Axis::vertical, {12, 150}, {{140, 150}, {24, -12}, 90}},
      {"vertical, top-left corner", Axis::vertical, {0, 0}, {{140, 0}, {28.8, 12}, 135}},
      {"horizontal, right edge", Axis::horizontal, {388, 100}, {{388, 100}, {-26, -12}, -45}},
      {"horizontal, room all round", Axis::horizontal, {387, 100}, {{387, 100}, {-12, -24}, 0}},
      {"horizontal, left edge", Axis::horizontal, {12, 100}, {{12, 100}, {14, -26}, 45}},
      {"horizontal, top and right edges", Axis::horizontal, {390, 12}, {{390, 110}, {-12, 24}, -135}},
      {"horizontal, top edge", Axis::horizontal, {200, 0}, {{200, 110}, {12, 24}, 180}},
      {"horizontal, top-left corner", Axis::horizontal, {0, 0}, {{0, 110}, {28.8, 12}, 135}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(insertArrowPlacement(c.axis, c.anchor, row, window), c.expected) << c.name;
  }
}

// The gap closes into the edge that lies away from the row's new place, since the rows between the
// two places slide in from the other side. The old gap runs from x 100 to 200: a row that moved
// right leaves a width of 0 at 100, one that moved left leaves it at 200. The size across the axis
// stays whole.
TEST(DropGeometryTest, ThePlaceholderCollapsesIntoTheEdgeOfTheOldGap) {
  struct Case {
    const char* name;
    Axis axis;
    Rect to;
    Rect expected;
  };
  const Rect from = ltwh(100, 100, 100, 50);
  const Case cases[] = {
      {"moved right", Axis::horizontal, ltwh(300, 100, 100, 50), ltwh(100, 100, 0, 50)},
      {"moved left", Axis::horizontal, ltwh(0, 100, 100, 50), ltwh(200, 100, 0, 50)},
      {"moved down past the gap", Axis::vertical, ltwh(100, 200, 100, 50), ltwh(100, 100, 100, 0)},
      {"moved up", Axis::vertical, ltwh(100, 0, 100, 50), ltwh(100, 150, 100, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(placeholderEndRect(c.axis, from, c.to), c.expected) << c.name;
}

// ---------------------------------------------------------------------------
// Drags in a theatre, on the virtual clock.

ui::Color colorOf(int item) {
  static const ui::Color palette[] = {ui::Color(0xFFE57373), ui::Color(0xFF81C784), ui::Color(0xFF64B5F6),
                                      ui::Color(0xFFFFD54F), ui::Color(0xFFBA68C8), ui::Color(0xFF4DB6AC)};
  return palette[item % 6];
}

// A row 50 high in a vertical list; it fills its place otherwise.
ui::WidgetRef row(ui::BuildContext&, int, const int& item) {
  return ui::SizedBox({.height = 50, .child = ui::ColoredBox({.color = colorOf(item)})});
}

// Mounts a list or a grid and gives the tests short ways to read the drag. rowRect and dragTo ask
// the fixture's own controllers, so a test that shows another controller has to find its rows
// itself.
class RowDragSessionTest : public ::testing::Test {
 public:
  RowDragSessionTest() { SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data"); }

  // Members are destroyed in reverse order of declaration, so the tester and its widgets go before
  // the controllers they point to.
  std::unique_ptr<Controller> controller;
  std::unique_ptr<UICollectionViewController<int>> grid;
  ui::WidgetTester tester{{400, 300}};
  std::vector<std::pair<std::optional<int>, UISelectionChangedCause>> selections;

  // Replaces the fixture's controller, so a tree that still shows the former one has to be
  // unmounted first. Selecting while dragging is switched on because tests count the selections a
  // drag makes.
  Controller& make(Ints items, Axis axis = Axis::vertical) {
    controller = std::make_unique<Controller>(
        nullptr, std::move(items), axis, axis, nullptr,
        TheatreOptions<int>{.onWillSelect = [this](const std::optional<int>& item,
                                                   UISelectionChangedCause cause) { selections.emplace_back(item, cause); },
                            .selectWhenDragging = true});
    // row() fixes a height and no width, so a horizontal list takes the width of its rows from
    // here: item 2 spans 200 to 300.
    if (axis == Axis::horizontal) controller->itemExtent = 100;
    return *controller;
  }

  // Under the root screen's actions and an overlay, as in the application.
  void show(ui::WidgetRef content) {
    auto entry = ui::OverlayEntry::create({.builder = [content](ui::BuildContext&) { return content; }});
    tester.pumpWidget(ui::Actions({.actions = rootScreenActions(), .child = ui::Overlay({.initialEntries = {entry}})}));
    tester.pump();
  }
  void showList(Ints items, Axis axis = Axis::vertical, TheatreItemBuilder<int> placeholderBuilder = {}) {
    make(std::move(items), axis);
    show(TheatreWidget<int>(
        {.controller = controller.get(), .itemBuilder = row, .placeholderBuilder = std::move(placeholderBuilder)}));
  }
  void showGrid(Ints items) {
    // At 640 px the grid has four columns: 4 * 154 + 3 * 8 = 640. The size is set before the first
    // layout, so that the cells stand where the test expects them.
    tester.setSurfaceSize({640, 600});
    grid = std::make_unique<UICollectionViewController<int>>(nullptr, std::move(items));
    show(UICollectionView<int>({.controller = grid.get(), .itemBuilder = row}));
  }
  Controller& theController() { return grid ? *grid : *controller; }

  Theatre<int>& theatre() { return tester.state<Theatre<int>>(ui::find::byType<TheatreWidget<int>>()); }
  StagePhase phase() { return tester.state<Stage<int>>(ui::find::byType<StageWidget<int>>()).phase(); }
  // Null when the theatre holds no session, which is how the tests tell that a drag is over. The
  // pointer is not owned: do not use one fetched earlier once its drag has ended.
  RowDragSession<int>* drag() { return dynamic_cast<RowDragSession<int>*>(theatre().dragSession()); }
  ui::OverlayState& overlay() { return tester.state<ui::OverlayState>(ui::find::byType<ui::Overlay>()); }
  Rect rowRect(int item) { return *theController().getItemGlobalRect(item); }
  std::optional<Rect> keyed(const std::string& key) {
    ui::Finder finder = ui::find::byKey(ui::ValueKey<std::string>(key));
    if (!tester.any(finder)) return std::nullopt;
    return tester.getRect(finder);
  }
  std::optional<Rect> feedbackRect() {
    if (!drag() || !drag()->feedbackKey().currentContext()) return std::nullopt;
    return globalRectOf(drag()->feedbackKey().currentContext()->findRenderObject());
  }
  // The cast is unchecked: it needs a running drag whose copy is built and whose keyed widget is
  // an Opacity.
  double feedbackOpacity() {
    return static_cast<const ui::Opacity*>(drag()->feedbackKey().currentWidget())->opacity;
  }
  bool pumpUntil(StagePhase target) {
    for (int i = 0; i < 10; ++i) {
      if (phase() == target) return true;
      tester.pump();
    }
    return phase() == target;
  }
  // Presses on `item`'s row and moves to `to`, a frame after each step.
  ui::TestGesture dragTo(int item, Offset to, ui::PointerDeviceKind kind = ui::PointerDeviceKind::mouse) {
    // The press is at the row's centre, so the copy's centre follows the pointer: row 0 pressed at
    // y 25 and taken to 190 has its copy's top at 165. The gesture is returned still held, and the
    // caller has to end it with up() or cancel().
    ui::TestGesture gesture = tester.startGesture(rowRect(item).center(), kind);
    tester.pump();
    gesture.moveBy({0, 2});  // past the hit slop: the drag starts
    gesture.moveTo(to);
    tester.pump();
    return gesture;
  }
  // Six frames take the stage through its phases, and 300 ms is more than the 210 ms after which
  // it ends its animation.
  void settle() {
    for (int i = 0; i < 6; ++i) tester.pump();
    tester.pump(300ms);
    tester.pump();
  }
  int programmaticSelections() const {
    int count = 0;
    for (const auto& selection : selections) count += selection.second == UISelectionChangedCause::programmatically;
    return count;
  }
  // Controllers and notifiers local to a test must outlive the widgets that use them, so the tree
  // is emptied before the test returns.
  void unmount() { tester.pumpWidget(ui::SizedBox::shrink()); }
};

TEST_F(RowDragSessionTest, APressReleasedOrCancelledInPlaceChangesNothing) {
  showList({0, 1, 2, 3, 4});
  const Offset onRow1 = rowRect(1).center();

  // Released where it was pressed: the tap has it, no drag starts.
  ui::TestGesture still = tester.startGesture(onRow1);
  still.up();
  tester.pump();
  EXPECT_EQ(drag(), nullptr);

  // A drag that starts but never leaves its row, then a cancelled one over
  // a valid drop place: both are disposed and change nothing.
  ui::TestGesture small = tester.startGesture(rowRect(2).center());
  small.moveBy({0, 3});
  ASSERT_NE(drag(), nullptr);
  EXPECT_FALSE(drag()->moved());
  EXPECT_EQ(drag()->dropPosition(), std::nullopt) << "over its own row";
  small.up();
  tester.pump();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(programmaticSelections(), 0) << "an unmoved drag selects nothing";
  EXPECT_EQ(controller->selectedItem(), 1) << "the tap's selection";

  ui::TestGesture cancelled = dragTo(1, rowRect(3).center() + Offset{0, 10});
  ASSERT_NE(drag(), nullptr);
  EXPECT_EQ(drag()->dropPosition(), (Position{3, Affinity::end}));
  cancelled.cancel();
  tester.pump();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(overlay().entries().size(), 1u) << "every picture is gone";
  settle();
  EXPECT_EQ(controller->items(), (Ints{0, 1, 2, 3, 4}));
  EXPECT_FALSE(controller->canUndo());
  unmount();
}

TEST_F(RowDragSessionTest, OnlyMovementBeyondEightPixelsCountsAndSelectsOnce) {
  showList({0, 1, 2, 3, 4});
  const Offset start = rowRect(1).center();
  ui::TestGesture gesture = tester.startGesture(start);
  // Exactly 8 px is still no move and 8.01 px is one. The limit matters because crossing it fades
  // the copy to 0.6 and makes the drag a valid one for the theatre.
  gesture.moveTo(start + Offset{0, 8});
  tester.pump();
  ASSERT_NE(drag(), nullptr);
  EXPECT_FALSE(drag()->moved());
  EXPECT_FALSE(theatre().hasPerformedValidDrag());
  EXPECT_EQ(feedbackOpacity(), 1.0);
  EXPECT_TRUE(selections.empty());

  gesture.moveTo(start + Offset{0, 8.01});
  tester.pump();
  EXPECT_TRUE(drag()->moved());
  EXPECT_TRUE(theatre().hasPerformedValidDrag());
  EXPECT_EQ(feedbackOpacity(), 0.6);
  gesture.moveTo(start + Offset{0, 40});
  tester.pump();
  EXPECT_EQ(controller->selectedItem(), 1);
  EXPECT_EQ(programmaticSelections(), 1);
  EXPECT_EQ(feedbackRect(), ltwh(0, 50 + 40, 400, 50)) << "the copy follows the pointer";
  gesture.up();
  settle();
  unmount();
}

// A place right beside the dragged row would put it back where it is, so it has no position. Row 2
// spans 100 to 150: y 95 would mean after row 1 and y 155 before row 3, and both are its own gap.
TEST_F(RowDragSessionTest, ADropJustBeforeOrAfterTheDraggedBlockHasNoPosition) {
  showList({0, 1, 2, 3, 4});
  struct Step {
    const char* name;
    Offset at;
    std::optional<Position> expected;
  };
  // The order counts for the last step: below the last row, which ends at 250, the drag keeps the
  // position found at y 190 just before.
  const Step steps[] = {
      {"its own row", {200, 125}, std::nullopt},
      {"the lower half of the row before", {200, 95}, std::nullopt},
      {"the upper half of the row after", {200, 155}, std::nullopt},
      {"the upper half of the row before", {200, 60}, Position{1, Affinity::start}},
      {"the lower half of the row after", {200, 190}, Position{3, Affinity::end}},
      {"below the last row: kept", {200, 280}, Position{3, Affinity::end}},
  };
  ui::TestGesture gesture = dragTo(2, {200, 128});
  for (const Step& step : steps) {
    gesture.moveTo(step.at);
    tester.pump();
    EXPECT_EQ(drag()->dropPosition(), step.expected) << step.name;
  }
  gesture.cancel();
  settle();
  unmount();
}

TEST_F(RowDragSessionTest, AVerticalDropShowsLineAndArrowThenFliesTheCopyToItsPlace) {
  // A list 300 wide along the window's left edge, as a sidebar's.
  make({0, 1, 2, 3, 4});
  show(ui::Stack({.children = {ui::Positioned({.left = 0, .top = 0, .bottom = 0, .width = 300,
                                               .child = TheatreWidget<int>({.controller = controller.get(),
                                                                            .itemBuilder = row})})}}));
  // y 190 lies in the lower half of row 3, which spans 150 to 200, so the line is centred on 200
  // and runs from 199 to 201. Its length is the list's 300 less 4 at both ends.
  ui::TestGesture gesture = dragTo(0, {150, 190});
  RowDragSession<int>* session = drag();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->dropPosition(), (Position{3, Affinity::end}));
  // Six entries on top of the overlay, in their order.
  ASSERT_EQ(overlay().entries().size(), 7u);
  EXPECT_TRUE(std::equal(session->entries().begin(), session->entries().end(), overlay().entries().begin() + 1));
  EXPECT_EQ(keyed("Drop-Insert-Line"), ltwh(4, 199, 292, 2));
  // The line starts at the window's left edge: the arrow moves to the row's
  // right side and points left.
  EXPECT_EQ(session->arrowPlacement(), (InsertArrowPlacement{{300, 199}, {24, -12}, 90}));
  EXPECT_EQ(feedbackRect(), ltwh(0, 165, 300, 50));
  EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/theatre_drag_vertical.png"));

  gesture.up();
  tester.pump();
  EXPECT_EQ(keyed("Drop-Insert-Line"), std::nullopt);
  EXPECT_EQ(keyed("Drop-Feedback"), ltwh(0, 165, 300, 50)) << "where it was let go";
  ASSERT_TRUE(pumpUntil(StagePhase::frame3));
  // Without row 0 the rows 1, 2 and 3 take up 0 to 150, so the dropped row's new place starts at
  // 150 and not at 200, where the line stood.
  EXPECT_EQ(session->dropTargetRect(), ltwh(0, 150, 300, 50));
  tester.pump();
  tester.pump();
  // The two frames before let the animation take its first tick; 160 ms then bring it to its end.
  // The stage waits 50 ms more, 210 in all, before the session is cleared.
  tester.pump(160ms);
  EXPECT_EQ(keyed("Drop-Feedback"), ltwh(0, 150, 300, 50)) << "landed on the row's new place";
  EXPECT_EQ(drag(), session) << "kept until the stage's end timer";
  tester.pump(50ms);
  EXPECT_EQ(phase(), StagePhase::none);
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(overlay().entries().size(), 1u);
  EXPECT_EQ(controller->items(), (Ints{1, 2, 3, 0, 4}));
  EXPECT_TRUE(controller->canUndo()) << "a drop is one Reorder";
  unmount();
}

// Six rows fill the window, so the line after the last one stands at y 299, within 12 px of the
// bottom, and it starts at the left edge as well. The arrow therefore goes to the row's right side
// at x 400 and turns by 45 instead of 90.
TEST_F(RowDragSessionTest, NearTheBottomTheArrowPointsUpFromTheRight) {
  showList({0, 1, 2, 3, 4, 5});
  ui::TestGesture gesture = dragTo(0, {200, 290});
  EXPECT_EQ(drag()->dropPosition(), (Position{5, Affinity::end}));
  EXPECT_EQ(drag()->arrowPlacement(), (InsertArrowPlacement{{400, 299}, {14, -26}, 45}));
  gesture.cancel();
  settle();
  unmount();
}

// x 290 is in the right half of item 2, which spans 200 to 300, so the line is centred on 300. The
// placeholder stands in the dragged row's old gap, 0 to 100, and on release an animated one under
// another key takes over.
TEST_F(RowDragSessionTest, AHorizontalListDropsAlongItsRowsAndCollapsesItsPlaceholder) {
  // As the tab strip: what stands in the dragged row's gap.
  auto gap = [](ui::BuildContext&, int, const int&) { return ui::ColoredBox({.color = ui::Color(0xFFEEEEEE)}); };
  showList({0, 1, 2, 3}, Axis::horizontal, gap);
  ui::TestGesture gesture = dragTo(0, {290, 150});
  EXPECT_EQ(drag()->dropPosition(), (Position{2, Affinity::end}));
  EXPECT_EQ(keyed("Drop-Insert-Line"), ltwh(299, 4, 2, 292));
  EXPECT_EQ(keyed("Drop-Dragging-Placeholder"), ltwh(0, 0, 100, 300));
  gesture.up();
  tester.pump();
  EXPECT_EQ(keyed("Animation-Drop-Dragging-Placeholder"), ltwh(0, 0, 100, 300));
  ASSERT_TRUE(pumpUntil(StagePhase::frame3));
  tester.pump();
  tester.pump();
  tester.pump(160ms);
  EXPECT_EQ(keyed("Animation-Drop-Dragging-Placeholder"), ltwh(0, 0, 0, 300))
      << "the row went right: the gap closes into its left edge";
  settle();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(controller->items(), (Ints{1, 2, 0, 3}));
  unmount();
}

// The drop is before cell 2: that cell starts at 2 * (154 + 8) = 324 and its middle is 401, so x
// 354 is in its left half. Item 0 then lands between 1 and 2.
TEST_F(RowDragSessionTest, AGridOfPagesShowsItsLineInTheMiddleOfTheGap) {
  showGrid({0, 1, 2, 3, 4, 5});
  ASSERT_EQ(rowRect(2), ltwh(324, 0, 154, 192.5));
  testing::LogCapture log;
  ui::TestGesture gesture = dragTo(0, {354, 96});
  EXPECT_EQ(drag()->dropPosition(), (Position{2, Affinity::start}));
  // 2 px wide, 4 px below the cell's top, 8 px shorter than the cell, in
  // the middle of the 8 px gap from 316 to 324.
  EXPECT_EQ(keyed("Drop-Insert-Line"), ltwh(319, 4, 2, 184.5));
  EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/theatre_drag_grid.png"));
  gesture.up();
  settle();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(grid->items(), (Ints{1, 0, 2, 3, 4, 5}));
  unmount();
}

TEST_F(RowDragSessionTest, ATouchDragReordersLikeTheMouse) {
  for (ui::PointerDeviceKind kind : {ui::PointerDeviceKind::mouse, ui::PointerDeviceKind::touch}) {
    SCOPED_TRACE(kind == ui::PointerDeviceKind::touch ? "touch" : "mouse");
    showList({0, 1, 2, 3, 4});
    ui::TestGesture gesture = tester.startGesture(rowRect(0).center(), kind);
    tester.pump();
    gesture.moveBy({0, 30});
    tester.pump();
    gesture.moveTo({200, 190});
    tester.pump();
    ASSERT_NE(drag(), nullptr);
    EXPECT_TRUE(drag()->moved());
    gesture.up();
    settle();
    EXPECT_EQ(drag(), nullptr);
    EXPECT_EQ(controller->items(), (Ints{1, 2, 3, 0, 4}));
    unmount();
  }
}

// A drop that the controller refuses starts no animation, so nothing would end the session later;
// it has to be disposed within the release itself. That is why no frame is pumped between the
// release and the checks.
TEST_F(RowDragSessionTest, ARefusedDropDisposesTheDragAtOnce) {
  showList({0, 1, 2, 3, 4});
  testing::LogCapture log;
  ui::TestGesture gesture = dragTo(0, {200, 190});
  ASSERT_EQ(drag()->dropPosition(), (Position{3, Affinity::end}));
  // An insert waiting for its layout makes the controller immutable.
  controller->insert({9}, {.index = 5});
  ASSERT_TRUE(controller->immutable());
  const ui::OverlayEntries entries = drag()->entries();
  gesture.up();
  EXPECT_EQ(drag(), nullptr) << "no animation will end it";
  EXPECT_TRUE(std::ranges::none_of(entries, [](const auto& entry) { return entry->mounted(); }));
  EXPECT_TRUE(std::ranges::any_of(log.lines(), [](const std::string& line) {
    return line.find("Ignore REORDER during immutable!") != std::string::npos;
  }));
  settle();
  EXPECT_EQ(controller->items(), (Ints{0, 1, 2, 3, 4, 9}));
  unmount();
}

// An owner may destroy its controller before the theatre takes the next one,
// or take the theatre away under a standing overlay, whether the drag is
// still held or already dropped.
TEST_F(RowDragSessionTest, ADragEndsWithItsControllerOrTheatre) {
  struct Case {
    bool dropped;
    bool theatreGoes;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.dropped ? "dropped, " : "held, ") + (c.theatreGoes ? "theatre goes" : "new controller"));
    auto old = std::make_unique<Controller>(nullptr, Ints{0, 1, 2, 3, 4}, Axis::vertical, Axis::vertical, nullptr);
    Controller fresh(nullptr, Ints{5, 6, 7}, Axis::vertical, Axis::vertical, nullptr);
    ui::ValueNotifier<Controller*> current(old.get());
    // The builder swaps or drops the theatre below an overlay that stays mounted, so the entries
    // of a lost drag would remain on screen if they were not removed with it.
    show(ui::ValueListenableBuilder<Controller*>(
        {.valueListenable = &current, .builder = [](ui::BuildContext&, Controller* const& c, const ui::WidgetRef&) {
           if (!c) return ui::WidgetRef(ui::SizedBox::shrink());
           return ui::WidgetRef(TheatreWidget<int>({.controller = c, .itemBuilder = row}));
         }}));
    // The rect comes from this controller, because the fixture's own is not set in this test and
    // rowRect would read through null.
    ui::TestGesture gesture = tester.startGesture(old->getItemGlobalRect(0)->center());
    tester.pump();
    gesture.moveBy({0, 20});
    gesture.moveTo({200, 190});
    tester.pump();
    if (c.dropped) {
      gesture.up();
      tester.pump();
    }
    if (c.theatreGoes) {
      current.setValue(nullptr);
    } else {
      // The order is the point: the controller is destroyed first and the theatre hears of the new
      // one after, so in between it holds a pointer to a dead object that it must not use.
      old.reset();
      current.setValue(&fresh);
    }
    tester.pump();
    gesture.moveTo({200, 60});
    tester.pump();
    if (!c.dropped) gesture.up();
    settle();
    EXPECT_EQ(overlay().entries().size(), 1u) << "every picture is gone";
    if (!c.theatreGoes) {
      EXPECT_EQ(drag(), nullptr);
      ui::TestGesture next = tester.startGesture(fresh.getItemGlobalRect(5)->center());
      tester.pump();
      next.moveBy({0, 20});
      next.moveTo({200, 140});
      tester.pump();
      next.up();
      settle();
      EXPECT_EQ(fresh.items(), (Ints{6, 7, 5})) << "the new controller's rows drag";
    }
    unmount();
  }
}

// Several rows are measured off screen before their copy exists; until then
// they stay visible in the list.
TEST_F(RowDragSessionTest, SeveralRowsHideOnlyOnceTheirCopyIsMeasured) {
  controller = std::make_unique<Controller>(
      nullptr, Ints{0, 1, 2, 3, 4}, Axis::vertical, Axis::vertical, nullptr,
      TheatreOptions<int>{.getDescendantsForDraggingItem = [](const int& item) { return Ints{item + 1}; }});
  show(TheatreWidget<int>({.controller = controller.get(), .itemBuilder = row}));
  ui::TestGesture gesture = tester.startGesture(rowRect(0).center());
  gesture.moveBy({0, 3});
  ASSERT_NE(drag(), nullptr);
  // No frame has passed since the drag began, so nothing is measured yet. Hiding the rows now
  // would leave a hole in the list with no copy to show for it.
  ASSERT_EQ(drag()->draggingItemsRect(), std::nullopt);
  EXPECT_FALSE(controller->records()[0]->dragging());
  EXPECT_FALSE(controller->records()[1]->dragging());
  tester.pump();
  tester.pump();
  EXPECT_EQ(drag()->draggingItemsRect(), ltwh(0, 0, 400, 100));
  EXPECT_TRUE(controller->records()[0]->dragging());
  EXPECT_TRUE(controller->records()[1]->dragging());
  gesture.moveTo({200, 190});
  tester.pump();
  EXPECT_EQ(drag()->dropPosition(), (Position{3, Affinity::end}));
  gesture.up();
  settle();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(controller->items(), (Ints{2, 3, 0, 1, 4}));
  unmount();
}

// A second finger's press while one drag runs starts no drag of its own: the
// theatre keeps one drag, and the first one still drops.
TEST_F(RowDragSessionTest, ASecondPointerLeavesTheRunningDragAlone) {
  showList({0, 1, 2, 3, 4});
  ui::TestGesture first = dragTo(0, {200, 190}, ui::PointerDeviceKind::touch);
  RowDragSession<int>* session = drag();
  ASSERT_NE(session, nullptr);
  // The second finger presses another row, and its movement and release must leave the first
  // session, its hidden row and its later drop alone.
  ui::TestGesture second = tester.startGesture(rowRect(4).center(), ui::PointerDeviceKind::touch);
  tester.pump();
  second.moveBy({0, -30});
  tester.pump();
  EXPECT_EQ(drag(), session);
  second.up();
  tester.pump();
  EXPECT_EQ(drag(), session);
  EXPECT_TRUE(controller->records()[0]->dragging());
  first.up();
  settle();
  EXPECT_EQ(drag(), nullptr);
  EXPECT_EQ(overlay().entries().size(), 1u);
  EXPECT_EQ(controller->items(), (Ints{1, 2, 3, 0, 4}));
  unmount();
}

}  // namespace
}  // namespace folivra
