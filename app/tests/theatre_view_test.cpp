/*
 * Checks what a theatre shows while its controller changes: the copies that slide, the drawer that
 * grows or shrinks, scrolling to a selected row, focus and keys. A test changes the controller and
 * then pumps frames, and the stage walks through frame1, frame2 and frame3 and is back at none 210
 * ms after frame3. The fixture keeps the tester and usually the controller, and its helpers read
 * rectangles back through the items' keys. The last tests need no widgets and try two scroll-step
 * functions on tables of extents.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app.h"
#include "controls/container_views/collection_view.h"
#include "controls/container_views/scroll_into_view.h"
#include "controls/container_views/table_view.h"
#include "controls/container_views/theatre_widget.h"
#include "support/log_capture.h"
#include "support/standard_key_table.h"
#include "test_paths.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using ui::Rect;
using Controller = TheatreController<int>;
using Ints = std::vector<int>;

ui::Color colorOf(int item) {
  static const ui::Color palette[] = {ui::Color(0xFFE57373), ui::Color(0xFF81C784), ui::Color(0xFF64B5F6),
                                      ui::Color(0xFFFFD54F), ui::Color(0xFFBA68C8), ui::Color(0xFF4DB6AC)};
  return palette[item % 6];
}

// A row (or cell) 50 high in a vertical list, filling its place otherwise.
ui::WidgetRef row(ui::BuildContext&, int, const int& item) {
  return ui::SizedBox({.height = 50, .child = ui::ColoredBox({.color = colorOf(item)})});
}

// Records the drags the theatre starts; they carry nothing.
struct RecordingDrag : TheatreDragSession<int> {
  const std::vector<TheatreItemPtr<int>>& draggingItems() const override { return none; }
  bool hasPerformedValidDrag() const override { return false; }
  void setDropTargetRect(const Rect&) override {}
  void markEntriesNeedBuild() override {}
  void dispose() override {}
  std::vector<TheatreItemPtr<int>> none;
};

// The fixture shows one theatre at a time. Its row and copy lookups ask the fixture's controller,
// so tests that bring a controller of their own look their rows up themselves.
class TheatreViewTest : public ::testing::Test {
 public:
  // The controller outlives the view that shows it.
  std::unique_ptr<Controller> controller;
  ui::WidgetTester tester{{400, 300}};
  std::vector<int> dragsStarted;

  Controller& make(Ints items, Axis axis = Axis::vertical, TheatreOptions<int> options = {}) {
    controller = std::make_unique<Controller>(nullptr, std::move(items), axis, axis, nullptr, std::move(options));
    if (axis == Axis::horizontal) controller->itemExtent = 100;
    return *controller;
  }

  // Under the root screen's actions and an overlay, as in the application.
  void show(ui::WidgetRef content) {
    auto entry = ui::OverlayEntry::create({.builder = [content](ui::BuildContext&) { return content; }});
    tester.pumpWidget(ui::Actions({.actions = rootScreenActions(), .child = ui::Overlay({.initialEntries = {entry}})}));
    tester.pump();
  }
  // createDrag stands in for the usual drag session, so a press and a move leave the item's number
  // in dragsStarted and nothing else happens.
  void showTheatre() {
    show(TheatreWidget<int>({
        .controller = controller.get(),
        .itemBuilder = row,
        .createDrag =
            [this](TheatreDragRequest<int> request) {
              dragsStarted.push_back(request.item->data());
              return std::make_shared<RecordingDrag>();
            },
    }));
  }

  Theatre<int>& theatre() { return tester.state<Theatre<int>>(ui::find::byType<TheatreWidget<int>>()); }
  Stage<int>& stage() { return tester.state<Stage<int>>(ui::find::byType<StageWidget<int>>()); }
  StagePhase phase() { return stage().phase(); }
  double offset() { return theatre().scrollController().offset(); }
  // The item must still be in the controller, since the lookup can give null and the result is
  // used unchecked. A deleted row is therefore followed through the drawer and not through its
  // key.
  TheatreItemKey keyOf(int item) { return controller->toInternalItemOrNull(item)->key(); }
  Rect rowRect(int item) { return *controller->getItemGlobalRect(item); }

  // Frames until the stage reaches `target`; false when it does not within ten.
  bool pumpUntil(StagePhase target) {
    for (int i = 0; i < 10; ++i) {
      if (phase() == target) return true;
      tester.pump();
    }
    return phase() == target;
  }
  std::optional<Rect> copyRect(const std::string& name) {
    ui::Finder finder = ui::find::byKey(ui::ValueKey<std::string>("AnimatedItem-" + name));
    if (!tester.any(finder)) return std::nullopt;
    return tester.getRect(finder);
  }
  std::optional<Rect> copyOf(int item) { return copyRect(std::to_string(keyOf(item))); }
  std::optional<Rect> drawer() { return copyRect("Drawer"); }
  // Takes the view down before a test's own controller goes.
  void unmount() { tester.pumpWidget(ui::SizedBox::shrink()); }
  // Six frames and 200 ms fall 10 ms short of the 210 ms the stage takes after frame3, so tests
  // that wait for onAnimationEnd pump another 50 ms.
  void settle() {
    for (int i = 0; i < 6; ++i) tester.pump();
    tester.pump(200ms);
    tester.pump();
  }
};

Rect ltwh(double l, double t, double w, double h) { return Rect::fromLTWH(l, t, w, h); }

// The copies of an animation: where each stands in frames 1 and 2, where it
// goes in frame 3 and when it is gone.
struct Expected {
  std::vector<std::pair<int, std::pair<Rect, Rect>>> copies;
  std::optional<std::pair<Rect, Rect>> drawer;
};

// Steps one animation through its phases and checks it at both ends. The copies must stand still
// in frame1 and frame2 and reach their goal 160 ms into frame3; the stage then stays until 210 ms.
// The change has to be made just before the call, as the wait for frame1 gives up after ten
// frames. A failed ASSERT returns from this helper but not from the test that called it.
void expectAnimation(TheatreViewTest& test, const Expected& expected, const char* label) {
  SCOPED_TRACE(label);
  auto check = [&](bool atEnd, const char* when) {
    for (const auto& [item, rects] : expected.copies) {
      EXPECT_EQ(test.copyOf(item), atEnd ? rects.second : rects.first) << when << " copy of " << item;
    }
    if (expected.drawer) EXPECT_EQ(test.drawer(), atEnd ? expected.drawer->second : expected.drawer->first) << when;
  };
  // Each phase is set before the frame that draws it; the step after a
  // drawn frame sets the next one.
  ASSERT_TRUE(test.pumpUntil(StagePhase::frame1));
  test.tester.pump();
  check(false, "frame1");
  ASSERT_EQ(test.phase(), StagePhase::frame2);
  test.tester.pump();
  check(false, "frame2");
  ASSERT_EQ(test.phase(), StagePhase::frame3);
  test.tester.pump();
  test.tester.pump();  // the copies' animations take their first tick
  test.tester.pump(160ms);
  check(true, "frame3 + 160 ms");
  // 160 + 49 = 209 ms, then 1 ms more: together they pin the end timer to the millisecond.
  test.tester.pump(49ms);
  EXPECT_EQ(test.phase(), StagePhase::frame3) << "still moving 209 ms after frame3";
  test.tester.pump(1ms);
  EXPECT_EQ(test.phase(), StagePhase::none) << "gone 210 ms after frame3";
  EXPECT_FALSE(test.drawer());
}

// Each change starts from the result of the one before, so the order matters. Five rows of 50 end
// at 250 in a view of 300, which leaves room for just one more, so an inserted row stays in sight.
TEST_F(TheatreViewTest, AnimatedChangesInAVerticalList) {
  make({0, 1, 2, 3, 4});
  showTheatre();
  const double w = 400;

  // The new row takes index 2, so the rows from y 100 on move down by 50, while the drawer opens
  // at 100 from no height to 50. Row 0 has a copy too, though it stays where it is.
  controller->insert({9}, {.index = 2});
  expectAnimation(*this,
                  {.copies = {{0, {ltwh(0, 0, w, 50), ltwh(0, 0, w, 50)}},
                              {2, {ltwh(0, 100, w, 50), ltwh(0, 150, w, 50)}},
                              {4, {ltwh(0, 200, w, 50), ltwh(0, 250, w, 50)}}},
                   .drawer = {{ltwh(0, 100, w, 0), ltwh(0, 100, w, 50)}}},
                  "insert in the middle: grows out of the next row's top");
  EXPECT_EQ(controller->items(), (Ints{0, 1, 9, 2, 3, 4}));
  EXPECT_EQ(rowRect(9), ltwh(0, 100, w, 50));

  controller->deleteItems({9});
  expectAnimation(*this,
                  {.copies = {{2, {ltwh(0, 150, w, 50), ltwh(0, 100, w, 50)}}},
                   .drawer = {{ltwh(0, 100, w, 50), ltwh(0, 100, w, 0)}}},
                  "delete in the middle: shrinks into where the next row's top comes");

  // Without an index the row goes to the end. There is no next row to grow out of, so the drawer
  // starts at the bottom of the previous one, 5 * 50 = 250.
  controller->insert({7});
  expectAnimation(*this, {.drawer = {{ltwh(0, 250, w, 0), ltwh(0, 250, w, 50)}}},
                  "insert after the last row: the previous row's bottom");

  controller->deleteItems({7});
  expectAnimation(*this, {.drawer = {{ltwh(0, 250, w, 50), ltwh(0, 250, w, 0)}}},
                  "delete the last row: the previous row's bottom");

  // Moving the first row down by two: it and the rows it passes slide.
  controller->reorderInternal({2, Affinity::end}, {controller->toInternalItemOrNull(0)});
  // Row 0 goes to y 100, the former place of row 2, and rows 1 and 2 move up by 50 to fill the
  // space.
  expectAnimation(*this,
                  {.copies = {{0, {ltwh(0, 0, w, 50), ltwh(0, 100, w, 50)}},
                              {1, {ltwh(0, 50, w, 50), ltwh(0, 0, w, 50)}},
                              {2, {ltwh(0, 100, w, 50), ltwh(0, 50, w, 50)}}}},
                  "reorder");
  EXPECT_FALSE(copyOf(3));
  EXPECT_EQ(controller->items(), (Ints{1, 2, 0, 3, 4}));
}

// With no neighbour to start from, the drawer grows out of a point at the origin in both
// directions, where the other changes in a vertical list keep the full width: 0 by 0 becomes 400
// by 50.
TEST_F(TheatreViewTest, TheOnlyRowAndAnEmptyListUseTheOrigin) {
  make({});
  showTheatre();
  controller->insert({5});
  expectAnimation(*this, {.drawer = {{ltwh(0, 0, 0, 0), ltwh(0, 0, 400, 50)}}}, "insert into an empty list");
  controller->deleteItems({5});
  expectAnimation(*this, {.drawer = {{ltwh(0, 0, 400, 50), ltwh(0, 0, 0, 0)}}}, "delete the only row");
  EXPECT_TRUE(controller->items().empty());
}

TEST_F(TheatreViewTest, AnimatedChangesInAHorizontalList) {
  make({0, 1, 2, 3}, Axis::horizontal);
  showTheatre();
  controller->insert({8}, {.index = 1});
  expectAnimation(*this,
                  {.copies = {{1, {ltwh(100, 0, 100, 300), ltwh(200, 0, 100, 300)}}},
                   .drawer = {{ltwh(100, 0, 0, 300), ltwh(100, 0, 100, 300)}}},
                  "insert: grows out of the next row's left edge");
  // A position names an item and not an index: after the insert, item 2 stands at index 3, x 300.
  // Item 0 lands there, while 8, 1 and 2 each move left by 100.
  controller->reorderInternal({2, Affinity::end}, {controller->toInternalItemOrNull(0)});
  expectAnimation(*this,
                  {.copies = {{0, {ltwh(0, 0, 100, 300), ltwh(300, 0, 100, 300)}},
                              {8, {ltwh(100, 0, 100, 300), ltwh(0, 0, 100, 300)}},
                              {2, {ltwh(300, 0, 100, 300), ltwh(200, 0, 100, 300)}}}},
                  "reorder");
  EXPECT_FALSE(copyOf(3));
  EXPECT_EQ(controller->items(), (Ints{8, 1, 2, 0, 3}));
}

// An insert can push a grid's cell into the next line, so the steps differ from a list's: the
// drawer is missing in the frame that draws frame1 and appears one frame later, at the corner the
// layout gave the new cell.
TEST_F(TheatreViewTest, ACollectionOf640PixelsHasFourColumnsAndItsDrawerStartsAtTheNewCellsCorner) {
  tester.setSurfaceSize({640, 600});
  UICollectionViewController<int> grid(nullptr, {0, 1, 2, 3, 4});
  std::vector<std::pair<int, int>> built;
  show(UICollectionView<int>({
      .controller = &grid,
      .itemBuilder = row,
      .didFinishLayout = [&](int first, int last) { built.emplace_back(first, last); },
  }));
  controller.reset();
  // Column i % 4 and line i / 4, with integer division: item 4 starts the second line at 192.5 + 8
  // = 200.5.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(*grid.getItemGlobalRect(i), ltwh((154 + 8) * (i % 4), (192.5 + 8) * (i / 4), 154, 192.5)) << i;
  }
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.back(), std::make_pair(0, 4));

  testing::LogCapture log;
  grid.insert({9}, {.index = 1});
  auto key = [&](int item) { return std::to_string(grid.toInternalItemOrNull(item)->key()); };
  ASSERT_TRUE(pumpUntil(StagePhase::frame1));
  EXPECT_EQ(log.lines().size(), 1u) << "grids are not measured";
  tester.pump();
  EXPECT_FALSE(drawer()) << "the new cell's corner is known only after frame1";
  tester.pump();
  EXPECT_EQ(drawer(), ltwh(162, 0, 0, 192.5));
  // Item 3 stood last in the first line, at 3 * 162 = 486. The insert makes it the fifth cell, so
  // it goes to the start of the second line.
  EXPECT_EQ(copyRect(key(3)), ltwh(486, 0, 154, 192.5));
  tester.pump();
  tester.pump();
  tester.pump(160ms);
  EXPECT_EQ(drawer(), ltwh(162, 0, 154, 192.5));
  EXPECT_EQ(copyRect(key(3)), ltwh(0, 200.5, 154, 192.5)) << "wrapped into the next row";
  tester.pump(50ms);
  EXPECT_EQ(phase(), StagePhase::none);
  unmount();
}

// An owner that is closing should not be kept waiting by an animation: the copies are at their
// goal in the first frame drawn in frame3, and the end comes after 1 ms instead of 210. The stage
// still passes through its phases to get there.
TEST_F(TheatreViewTest, WhileClosingCopiesJumpAndTheEndComesOneMillisecondAfterFrame3) {
  make({0, 1, 2}, Axis::vertical, {.isClosing = [] { return true; }});
  showTheatre();
  controller->insert({5}, {.index = 0});
  ASSERT_TRUE(pumpUntil(StagePhase::frame3));
  tester.pump();
  EXPECT_EQ(copyOf(0), ltwh(0, 50, 400, 50)) << "at its end at once";
  EXPECT_EQ(drawer(), ltwh(0, 0, 400, 50));
  tester.pump(1ms);
  EXPECT_EQ(phase(), StagePhase::none);
}

// A row far below the view is not normally built, so a change raises the cache extent until the
// last row is laid out as well. It becomes 1.1 times the height of the 12 rows there were before
// the insert, 660 px, and goes back after 500 ms.
TEST_F(TheatreViewTest, TheCacheExtentCoversEveryRowFor500Milliseconds) {
  make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  showTheatre();
  EXPECT_EQ(theatre().cacheExtent(), std::nullopt);
  controller->insert({20});
  ASSERT_TRUE(pumpUntil(StagePhase::frame1));
  EXPECT_DOUBLE_EQ(*theatre().cacheExtent(), 1.1 * 12 * 50);
  EXPECT_TRUE(controller->toInternalItemOrNull(11)->layouted()) << "the last row is built, far below the view";
  tester.pump(499ms);
  EXPECT_TRUE(theatre().cacheExtent());
  tester.pump(1ms);
  EXPECT_EQ(theatre().cacheExtent(), std::nullopt);
  tester.pump(500ms);
  EXPECT_FALSE(controller->toInternalItemOrNull(11)->layouted()) << "dropped at the next rebuild";
}

// The list scrolls as far as it takes to bring the row 10 px inside the nearer edge. Row 10 ends
// at 550, so the offset is 550 + 10 - 300 = 260; row 2 starts at 100, which gives 100 - 10 = 90.
// Row 19 would need 710 and stops at the limit of 700.
TEST_F(TheatreViewTest, SelectingScrollsTheRowIntoViewTenPixelsInside) {
  struct Case {
    const char* name;
    double start;
    int item;
    double end;
  };
  // Twenty rows of 50 in a view of 300: the offset goes from 0 to 700.
  const Case cases[] = {
      {"past the trailing edge", 0, 10, 260},
      {"before the leading edge", 400, 2, 90},
      {"wholly visible", 100, 4, 100},
      {"clamped at the end", 0, 19, 700},
      {"clamped at the start", 700, 0, 0},
  };
  make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
  showTheatre();
  for (const Case& c : cases) {
    // The selection is cleared so that the next selectItem is a change whatever was selected
    // before, and the jump is left to settle first.
    controller->selectItem(std::nullopt);
    theatre().scrollController().jumpTo(c.start);
    settle();
    controller->selectItem(c.item);
    settle();
    EXPECT_DOUBLE_EQ(offset(), c.end) << c.name;
  }

  // A second request while one scrolls is dropped.
  theatre().scrollController().jumpTo(0);
  settle();
  controller->selectItem(10);
  // 50 ms is in the middle of the first scroll. Selecting 0 must not redirect it, so the offset
  // still ends at 260, the place for row 10.
  tester.pump(50ms);
  EXPECT_TRUE(theatre().isScrolling());
  controller->selectItem(0);
  settle();
  EXPECT_DOUBLE_EQ(offset(), 260);

  // While the controller holds scrolling back, the request waits an animation.
  testing::LogCapture log;
  // The test does not lift the hold again: nothing has moved after 100 ms, and once 160 ms are
  // over the postponed request goes ahead by itself.
  controller->setCanScroll(false);
  controller->selectItem(2);
  tester.pump(100ms);
  EXPECT_DOUBLE_EQ(offset(), 260);
  EXPECT_EQ(log.lines().size(), 1u);
  tester.pump(60ms);
  settle();
  EXPECT_DOUBLE_EQ(offset(), 90);
}

// Another widget takes the focus first, so that a focus found on the list later must come from the
// press. The secondary button is moved just as far as the primary one, which leaves the button as
// the difference between the two.
TEST_F(TheatreViewTest, OnlyAPrimaryPressDragsAndTakesTheFocus) {
  make({0, 1, 2});
  show(ui::Column({.children = {
                       ui::Focus({.autofocus = true, .debugLabel = "other", .child = ui::SizedBox({.height = 50})}),
                       ui::Expanded({.child = TheatreWidget<int>({
                                         .controller = controller.get(),
                                         .itemBuilder = row,
                                         .createDrag =
                                             [this](TheatreDragRequest<int> request) {
                                               dragsStarted.push_back(request.item->data());
                                               return std::make_shared<RecordingDrag>();
                                             },
                                     })}),
                   }}));
  tester.pump();
  ui::FocusNode* other = ui::FocusManager::instance()->primaryFocus();
  ASSERT_FALSE(controller->hasFocus());

  ui::Offset onRow1 = rowRect(1).center();
  ui::TestGesture secondary = tester.startGesture(onRow1, ui::PointerDeviceKind::mouse, ui::kSecondaryButton);
  secondary.moveBy({0, 40});
  secondary.up();
  tester.pump();
  EXPECT_TRUE(dragsStarted.empty());
  EXPECT_FALSE(controller->hasFocus());
  (void)other;

  ui::TestGesture primary = tester.startGesture(onRow1);
  EXPECT_TRUE(controller->hasFocus());
  primary.moveBy({0, 40});
  primary.up();
  tester.pump();
  EXPECT_EQ(dragsStarted, Ints{1});

  tester.tapAt(rowRect(2).center());
  tester.pump();
  EXPECT_EQ(controller->selectedItem(), 2);
}

// Keys take two paths. The scrolling keys are handled without asking the owner; the others become
// an intent that is offered to the owner first, and its answer of false lets the built-in
// behaviour go on.
TEST_F(TheatreViewTest, KeysFollowTheStandardKeyMap) {
  std::vector<TheatreIntent> asked;
  ui::FocusNode other;
  bool ownerMovesFocus = false;
  controller = std::make_unique<Controller>(
      [&](const TheatreIntent& intent) {
        asked.push_back(intent);
        if (intent.kind == TheatreIntentKind::nextFocus && ownerMovesFocus) other.requestFocus();
        return false;
      },
      Ints{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, Axis::vertical, Axis::vertical);
  // The box of 10 px leaves 290 for the list, which the page size below depends on: 0.8 * 290 =
  // 232.
  show(ui::Column({.children = {
                       ui::Expanded({.child = TheatreWidget<int>({.controller = controller.get(), .itemBuilder = row})}),
                       ui::Focus({.focusNode = &other, .child = ui::SizedBox({.height = 10})}),
                   }}));
  tester.pump();
  ASSERT_TRUE(controller->hasFocus()) << "the theatre takes the focus when shown";
  EXPECT_EQ(testing::standardKeyMismatches(
                tester.widget<ui::Shortcuts>(ui::find::byWidgetPredicate([](const ui::Widget& w) {
                  auto* shortcuts = dynamic_cast<const ui::Shortcuts*>(&w);
                  return shortcuts && shortcuts->args.debugLabel == "Theatre";
                })).args.shortcuts),
            std::vector<std::string>{});

  using Key = ui::LogicalKeyboardKey;
  // Each offset builds on the one before: 232, 464, then a line down to 504, a page up to 272 and
  // a line up to 232. The limit is 20 * 50 - 290 = 710, so none of the steps is cut short.
  struct ScrollCase {
    Key key;
    ui::KeyModifiers modifiers;
    double offset;
  };
  // A page is 0.8 of the 290 pixels shown, a line 40.
  const ScrollCase scrolls[] = {
      {Key::pageDown, {}, 232}, {Key::pageDown, {}, 464}, {Key::arrowDown, {.control = true}, 504},
      {Key::pageUp, {}, 272},   {Key::arrowUp, {.control = true}, 232},
  };
  for (const ScrollCase& c : scrolls) {
    EXPECT_TRUE(tester.sendKey(c.key, c.modifiers)) << c.key.keyLabel();
    EXPECT_DOUBLE_EQ(offset(), c.offset) << c.key.keyLabel();
  }
  EXPECT_FALSE(tester.sendKey(Key::arrowLeft, {.control = true})) << "a vertical list does not scroll sideways";
  EXPECT_TRUE(asked.empty()) << "scrolling never asks the owner";

  EXPECT_TRUE(tester.sendKey(Key::tab));
  EXPECT_TRUE(controller->hasFocus()) << "the owner did not move the focus";
  EXPECT_TRUE(tester.sendKey(Key::enter));
  EXPECT_TRUE(tester.sendKey(Key::escape));
  EXPECT_TRUE(tester.sendKey(Key::arrowDown));
  EXPECT_EQ(controller->selectedItem(), 0) << "the owner declined, so the built-in traversal moved";
  EXPECT_EQ(asked, (std::vector<TheatreIntent>{{TheatreIntentKind::nextFocus},
                                               {TheatreIntentKind::activate},
                                               {TheatreIntentKind::dismiss},
                                               {TheatreIntentKind::directionalFocus, ui::TraversalDirection::down}}));
  ownerMovesFocus = true;
  tester.sendKey(Key::tab);
  tester.pump();
  EXPECT_TRUE(other.hasFocus());
  EXPECT_FALSE(controller->hasFocus());
  unmount();
}

// The table has no focus scope of its own, so the keys sent here leave the selection at 0. A tap
// still selects, yet it does not bring the focus.
TEST_F(TheatreViewTest, TheTableViewsKeysReachNobody) {
  UITableViewController<int> table([] { return false; }, {0, 1, 2}, 0);
  table.itemExtent = 100;
  show(UITableView<int>({.controller = &table, .itemBuilder = row}));
  EXPECT_FALSE(tester.any(ui::find::byType<ui::FocusScope>())) << "no focus scope of its own";
  for (const auto& key : {ui::LogicalKeyboardKey::arrowRight, ui::LogicalKeyboardKey::enter,
                          ui::LogicalKeyboardKey::tab}) {
    tester.sendKey(key);
  }
  EXPECT_EQ(table.selectedItem(), 0);
  EXPECT_FALSE(table.hasFocus());
  ASSERT_TRUE(table.getItemGlobalRect(2));
  tester.tapAt(table.getItemGlobalRect(2)->center());
  tester.pump();
  EXPECT_EQ(table.selectedItem(), 2) << "a tap still selects";
  EXPECT_FALSE(table.hasFocus());
  unmount();
}

// Row 0 travels from y 0 to 150, the place behind row 3. The animation lasts 160 ms, so after 80
// ms its copy stands at 75.
TEST_F(TheatreViewTest, ARenderedReorderInMidAnimation) {
  make({0, 1, 2, 3, 4});
  showTheatre();
  controller->reorderInternal({3, Affinity::end}, {controller->toInternalItemOrNull(0)});
  ASSERT_TRUE(pumpUntil(StagePhase::frame3));
  tester.pump();
  tester.pump();
  tester.pump(80ms);
  EXPECT_EQ(copyOf(0), ltwh(0, 75, 400, 50)) << "halfway, linearly";
  EXPECT_TRUE(tester.saveImage(std::string(test_paths::buildDir()) + "/theatre_reorder_mid_animation.png"));
}

// Two changes overlap, and the second reaches the stage when it is already at work. Its animation
// may be lost but not its effect: item 9 must be in the list and the controller free for new
// changes.
TEST_F(TheatreViewTest, AChangeThatMeetsARunningAnimationIsCommittedNotLost) {
  struct Case {
    const char* name;
    std::function<void(Controller&)> start;
  };
  // A reorder is not immutable while its rows are laid out, and an owner's
  // callback runs inside a commit: either lets an insert reach the stage
  // after another animation has taken it.
  const Case cases[] = {
      {"an insert in the same turn as a reorder",
       [](Controller& c) {
         c.reorderInternal({2, Affinity::end}, {c.toInternalItemOrNull(0)});
         c.insert({9});
       }},
      {"an insert from the owner's onDidInsert",
       [](Controller& c) {
         // The comparison with 8 ends the recursion, as the insert of 9 calls this callback again.
         c.onDidInsert = [&c](int, const Ints& items) {
           if (items == Ints{8}) c.insert({9});
         };
         c.insert({8});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make({0, 1, 2, 3});
    showTheatre();
    c.start(*controller);
    settle();
    settle();
    EXPECT_FALSE(controller->immutable());
    EXPECT_TRUE(controller->contains(9));
    EXPECT_EQ(phase(), StagePhase::none);
    unmount();
  }
}

// Removing the view in frame2 cuts the animation, yet the insert itself stays: 5 is in the list at
// the end. The controller must not wait for a stage that is gone, so it accepts changes again and
// can be shown in a new view.
TEST_F(TheatreViewTest, AViewDisposedMidAnimationLeavesItsControllerUsable) {
  make({0, 1, 2});
  int ends = 0;
  controller->onAnimationEnd = [&] { ++ends; };
  showTheatre();
  controller->insert({5});
  ASSERT_TRUE(pumpUntil(StagePhase::frame2));
  unmount();
  tester.pump(600ms);  // past the end and cache-extent timers of the gone view
  EXPECT_EQ(ends, 0) << "a cut animation reports no end";
  EXPECT_FALSE(controller->immutable());
  showTheatre();
  controller->insert({7});
  settle();
  tester.pump(50ms);
  EXPECT_EQ(controller->items(), (Ints{0, 1, 2, 5, 7}));
  EXPECT_EQ(ends, 1);
  unmount();
}

// An owner that makes a new controller may destroy the old one before the
// view takes the new one, even in the middle of an animation.
TEST_F(TheatreViewTest, ANewControllerReplacesADestroyedOneMidAnimation) {
  auto old = std::make_unique<Controller>(nullptr, Ints{0, 1}, Axis::vertical, Axis::vertical, nullptr);
  Controller fresh(nullptr, Ints{3, 4}, Axis::vertical, Axis::vertical, nullptr);
  int freshEnds = 0;
  fresh.onAnimationEnd = [&] { ++freshEnds; };
  tester.pumpWidget(TheatreWidget<int>({.controller = old.get(), .itemBuilder = row}));
  tester.pump();
  old->insert({9});
  ASSERT_TRUE(pumpUntil(StagePhase::frame2));
  // Between here and the next statement the mounted view still holds the destroyed controller, and
  // its stage is in the middle of that controller's animation.
  old.reset();
  tester.pumpWidget(TheatreWidget<int>({.controller = &fresh, .itemBuilder = row}));
  EXPECT_EQ(phase(), StagePhase::none);
  settle();
  EXPECT_EQ(freshEnds, 0) << "the old controller's animation is not the new one's";
  EXPECT_FALSE(fresh.immutable());
  EXPECT_EQ(fresh.getItemGlobalRect(4), ltwh(0, 50, 400, 50));
  fresh.insert({5});
  settle();
  tester.pump(50ms);
  EXPECT_EQ(fresh.items(), (Ints{3, 4, 5}));
  EXPECT_EQ(freshEnds, 1);
  unmount();
}

// A mouse wheel's step over a horizontal list: its vertical part within
// the list's extents, or nothing where the list cannot or need not take it.
TEST(SidewaysWheelStepTest, StaysWithinTheEndsAndLeavesWhatIsNotItsOwn) {
  constexpr double kNaN = ui::ScrollMetrics::kUnknown;
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double min, max, pixels;
    ui::Offset delta;
    std::optional<double> step;
  };
  // A step is cut to what is left: from 930 towards 948 a step of 48 becomes 18. At an end the
  // result is empty and not 0, which leaves the wheel to a scrollable around the list. From 1000,
  // past the end, a step back by 48 would reach 952, still outside, so it is carried on to 948:
  // -52.
  const Case cases[] = {
      {"a notch down goes towards the later rows", 0, 948, 100, {0, 48}, 48},
      {"a notch up goes back", 0, 948, 100, {0, -48}, -48},
      {"a touch-pad's fine pixel step", 0, 948, 100, {0, 2.5}, 2.5},
      {"a step past the end stops at the end", 0, 948, 930, {0, 48}, 18},
      {"a step past the start stops at the start", 0, 948, 20, {0, -48}, -20},
      {"at the end: left to a scrollable around it", 0, 948, 948, {0, 48}, std::nullopt},
      {"at the start: left to a scrollable around it", 0, 948, 0, {0, -48}, std::nullopt},
      {"beyond the end, a step further", 0, 948, 1000, {0, 48}, std::nullopt},
      {"beyond the end, a step back comes inside", 0, 948, 1000, {0, -48}, -52},
      {"rows that fit: nothing to scroll", 0, 0, 0, {0, 48}, std::nullopt},
      {"a list wider than its rows", 0, -120, 0, {0, 48}, std::nullopt},
      {"extents not known yet", kNaN, kNaN, 0, {0, 48}, std::nullopt},
      {"an endless extent", 0, kInfinity, 0, {0, 48}, std::nullopt},
      {"a sideways wheel: the list's own scrolling", 0, 948, 100, {48, 0}, std::nullopt},
      {"a slanted touch-pad step: the list's own scrolling", 0, 948, 100, {1, 6}, std::nullopt},
      {"no step", 0, 948, 100, {0, 0}, std::nullopt},
      {"a step that is not a number", 0, 948, 100, {0, kNaN}, std::nullopt},
      {"an endless step", 0, 948, 100, {0, kInfinity}, std::nullopt},
  };
  for (const Case& c : cases) {
    ui::ScrollMetrics metrics{.minScrollExtent = c.min, .maxScrollExtent = c.max, .pixels = c.pixels,
                              .viewportDimension = 652, .axis = ui::Axis::horizontal};
    EXPECT_EQ(sidewaysWheelStep(metrics, c.delta), c.step) << c.what;
  }
}

// A drag held near an edge of a list: a step toward that edge, within the
// extents, or nothing away from the edges and at the end it points to.
TEST(EdgeScrollStepTest, StepsTowardTheNearEdgeWithinTheEnds) {
  constexpr double kNaN = ui::ScrollMetrics::kUnknown;
  struct Case {
    const char* what;
    double min, max, pixels;
    double start, end, pointer;
    std::optional<double> step;
  };
  // The bands reach beyond the list, so a pointer dragged past an edge goes on scrolling. A band's
  // inner edge does not belong to it. For a list of 100 the band shrinks to a quarter, so 80 is in
  // the one from 75 to 100. Near the end the step is cut as well: from 890 to the limit of 900 it
  // is 10.
  const Case cases[] = {
      {"near the bottom: on toward the later rows", 0, 900, 100, 100, 500, 480, kEdgeScrollStep},
      {"below the list: the same", 0, 900, 100, 100, 500, 560, kEdgeScrollStep},
      {"near the top: back", 0, 900, 100, 100, 500, 120, -kEdgeScrollStep},
      {"above the list: back", 0, 900, 100, 100, 500, 40, -kEdgeScrollStep},
      {"in the middle: nothing", 0, 900, 100, 100, 500, 300, std::nullopt},
      {"on the band's inner edge: nothing", 0, 900, 100, 100, 500, 500 - kEdgeScrollBand, std::nullopt},
      {"a step past the end stops at the end", 0, 900, 890, 100, 500, 480, 10},
      {"at the end: nothing", 0, 900, 900, 100, 500, 480, std::nullopt},
      {"at the start: nothing", 0, 900, 0, 100, 500, 120, std::nullopt},
      {"rows that fit: nothing", 0, 0, 0, 100, 500, 480, std::nullopt},
      {"extents not known yet", kNaN, kNaN, 0, 100, 500, 480, std::nullopt},
      // A list 100 long has bands of 25: 70 is in neither.
      {"a short list's bands shrink", 0, 900, 100, 0, 100, 70, std::nullopt},
      {"a short list's band still scrolls", 0, 900, 100, 0, 100, 80, kEdgeScrollStep},
  };
  for (const Case& c : cases) {
    ui::ScrollMetrics metrics{.minScrollExtent = c.min,
                              .maxScrollExtent = c.max,
                              .pixels = c.pixels,
                              .viewportDimension = c.end - c.start,
                              .axis = ui::Axis::vertical};
    EXPECT_EQ(edgeScrollStep(metrics, c.start, c.end, c.pointer), c.step) << c.what;
  }
}

}  // namespace
}  // namespace folivra
