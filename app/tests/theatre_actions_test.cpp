/*
 * Follows a key press through the theatre: the key map turns it into an intent, the action map
 * finds the theatre's action, and that action asks the owner before falling back to its own
 * behaviour. The fallbacks tested are moving the selection with arrow keys and removing the
 * selected item. The choice of the next item is a separate function of layout, count, selection
 * and cell rectangles, so it is tested without a controller. The last tests pin the settings of
 * the two ready-made controllers, the tab strip and the grid.
 */
#include "controls/theatre_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/collection_view_controller.h"
#include "controls/table_view_controller.h"
#include "actions/standard_key_map.h"
#include "support/fake_theatre_view.h"
#include "support/standard_key_table.h"
#include "support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Dir = ui::TraversalDirection;
using Kind = TheatreIntentKind;
constexpr auto kList = TheatreLayoutType::list;
constexpr auto kGrid = TheatreLayoutType::grid;

// Ten cells of 100 by 100 in rows of three, 8 apart.
ui::Rect gridCell(int index) {
  // Index 4 is column 1 of row 1, so it starts at (108, 108). With ten cells the last row holds
  // just index 9, under column 0.
  return ui::Rect::fromLTWH(108.0 * (index % 3), 108.0 * (index / 3), 100, 100);
}

// No target means that the direction does not apply to this layout, such as left in a vertical
// list. Getting the selected index back means that it applies but the selection is already at the
// edge.
TEST(TheatreTraversalTest, ArrowKeysMoveAlongTheListOrToTheNeighbouringGridCell) {
  struct Case {
    TheatreLayoutType layout;
    Axis axis;
    int selected;
    Dir direction;
    std::optional<int> target;
  };
  // Without a selection, -1, the first item is the target even for up. In the grid, up and down
  // look for a cell in the same column, so 8 has nothing below it, while left and right simply
  // step the index: 2 goes to 3 across the row end.
  const Case cases[] = {
      {kList, Axis::vertical, -1, Dir::down, 0},  // no selection: the first item
      {kList, Axis::vertical, -1, Dir::up, 0},
      {kList, Axis::vertical, 2, Dir::down, 3},
      {kList, Axis::vertical, 9, Dir::down, 9},  // the last item stays
      {kList, Axis::vertical, 0, Dir::up, 0},
      {kList, Axis::vertical, 4, Dir::left, std::nullopt},
      {kList, Axis::horizontal, 4, Dir::right, 5},  // the tab strip
      {kList, Axis::horizontal, 4, Dir::left, 3},
      {kList, Axis::horizontal, 4, Dir::up, std::nullopt},
      {kList, Axis::horizontal, 4, Dir::down, std::nullopt},
      {kGrid, Axis::vertical, -1, Dir::up, 0},
      {kGrid, Axis::vertical, -1, Dir::down, 0},
      {kGrid, Axis::vertical, -1, Dir::left, 0},
      {kGrid, Axis::vertical, 4, Dir::up, 1},  // straight above
      {kGrid, Axis::vertical, 4, Dir::down, 7},  // straight below
      {kGrid, Axis::vertical, 5, Dir::down, 8},
      {kGrid, Axis::vertical, 8, Dir::down, 8},  // nothing below it in the short last row
      {kGrid, Axis::vertical, 2, Dir::right, 3},  // sideways wraps into the next row
      {kGrid, Axis::vertical, 3, Dir::left, 2},
      {kGrid, Axis::vertical, 9, Dir::down, 9},  // last row stays
      {kGrid, Axis::vertical, 9, Dir::right, 9},
      {kGrid, Axis::vertical, 1, Dir::up, 1},  // first row stays
  };
  for (const Case& c : cases) {
    // The count of 10 bounds the search, since gridCell itself would return a rectangle for any
    // index.
    TraversalLayout layout{c.layout, c.axis, 10, c.selected, gridCell};
    EXPECT_EQ(theatreTraversalTarget(layout, c.direction), c.target)
        << (c.layout == kGrid ? "grid" : "list") << " from " << c.selected << " direction "
        << static_cast<int>(c.direction);
  }
  // An empty list has no first item to fall back on, so the rule for a missing selection must not
  // yield 0.
  EXPECT_EQ(theatreTraversalTarget({kList, Axis::vertical, 0, -1, gridCell}, Dir::down), std::nullopt);
}

TEST(TheatreTraversalTest, GridCellsThatAreNotLaidOutAreSkipped) {
  testing::LogCapture log;
  // Returning no rectangle stands for a cell that the view has not laid out, as happens to cells
  // scrolled out of sight.
  auto rectAt = [](int index) -> std::optional<ui::Rect> {
    if (index == 1 || index == 4) return std::nullopt;
    return gridCell(index);
  };
  // From 7, the cell above (4) is not laid out; the next candidate above,
  // 3, starts left of 7's right edge.
  EXPECT_EQ(theatreTraversalTarget({kGrid, Axis::vertical, 10, 7, rectAt}, Dir::up), 3);
  // Just cell 4 is logged, although cell 1 is not laid out either.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("index 4"), std::string::npos);
  // A selected cell that is not laid out stays selected.
  EXPECT_EQ(theatreTraversalTarget({kGrid, Axis::vertical, 10, 4, rectAt}, Dir::down), 4);
}

TEST(StandardKeyMapTest, KeysNeedExactlyTheirModifiersAndRepeat) {
  // Comparing with an empty list instead of a flag makes a failure print the mismatches
  // themselves.
  EXPECT_EQ(testing::standardKeyMismatches(standardKeyMap()), Strings{});
}

// A vertical list of letters whose owner records the intents it is asked
// about and answers `ownerAnswer`.
class TheatreActionsTest : public ::testing::Test {
 protected:
  // The loop comes first so that it exists before the controller and outlives it. The view and the
  // action map both refer to the controller and therefore follow it.
  ui::VirtualEventLoop loop;
  std::vector<TheatreIntent> asked;
  bool ownerAnswer = false;
  // The handler reads ownerAnswer when it is called, so a test can change the owner's mind halfway
  // through.
  TheatreController<std::string> controller{[this](const TheatreIntent& intent) {
                                               asked.push_back(intent);
                                               return ownerAnswer;
                                             },
                                             {"a", "b", "c"}, Axis::vertical, Axis::vertical};
  testing::FakeTheatreView<std::string> view{controller};
  ui::ActionMap actions = theatreActions(controller);

  // Runs the theatre's action for the intent; false when it has none.
  bool invoke(const ui::Intent& intent) {
    // typeid of the reference gives the concrete intent class, which is the key of the map.
    auto found = actions.find(typeid(intent));
    if (found == actions.end()) return false;
    EXPECT_TRUE(found->second->isEnabled(intent));
    EXPECT_TRUE(found->second->consumesKey(intent));
    found->second->invoke(intent, nullptr);
    return true;
  }
};

// The owner answers false to these six, yet the actions still exist, are enabled and consume the
// key. Such a key therefore does not travel on to an outer handler.
TEST_F(TheatreActionsTest, TheTheatreTakesItsIntentsWhateverTheOwnerAnswers) {
  EXPECT_TRUE(invoke(ui::DismissIntent()));
  EXPECT_TRUE(invoke(ui::NextFocusIntent()));
  EXPECT_TRUE(invoke(ui::ActivateIntent()));
  EXPECT_TRUE(invoke(CutIntent()));
  EXPECT_TRUE(invoke(CopyIntent()));
  EXPECT_TRUE(invoke(PasteIntent()));
  EXPECT_EQ(asked, (std::vector<TheatreIntent>{{Kind::dismiss}, {Kind::nextFocus}, {Kind::activate}, {Kind::cut},
                                               {Kind::copy}, {Kind::paste}}));
  // These go on to the enclosing screens unasked.
  EXPECT_FALSE(invoke(ui::PreviousFocusIntent()));
  // Scrolling and going back in focus have no entry in the map, so invoke() returns false and the
  // count of questions stays at 6.
  EXPECT_FALSE(invoke(ui::ScrollIntent(ui::AxisDirection::down, ui::ScrollIncrementType::page)));
  EXPECT_EQ(asked.size(), 6u);
}

TEST_F(TheatreActionsTest, ArrowKeysTraverseUnlessTheOwnerHandlesThem) {
  Strings selections;
  controller.onWillSelect = [&](const std::optional<std::string>& item, UISelectionChangedCause cause) {
    selections.push_back(item.value_or("none") + (cause == UISelectionChangedCause::user ? " by user" : ""));
  };
  // Nothing is selected yet, so the first step down picks "a" and the second "b".
  EXPECT_TRUE(invoke(ui::DirectionalFocusIntent(Dir::down)));
  EXPECT_TRUE(invoke(ui::DirectionalFocusIntent(Dir::down)));
  EXPECT_TRUE(invoke(ui::DirectionalFocusIntent(Dir::right)));  // off-axis: nothing
  EXPECT_EQ(selections, (Strings{"a by user", "b by user"}));
  // Two selections make two focus requests. The off-axis key makes none.
  EXPECT_EQ(view.focusRequests, 2);
  ownerAnswer = true;
  // The owner handles this one, so the selection stays on "b" instead of moving to "c".
  invoke(ui::DirectionalFocusIntent(Dir::down));
  EXPECT_EQ(controller.selectedItem(), "b");
  EXPECT_EQ(asked.back(), (TheatreIntent{Kind::directionalFocus, Dir::down}));
  // The off-axis key counts too: the owner is asked before the theatre works out whether there is
  // a target.
  EXPECT_EQ(asked.size(), 4u);
}

// The owner is asked first. Only when it declines does the theatre remove the selected item
// itself, as a step that can be undone.
TEST_F(TheatreActionsTest, DeleteFallsBackToRemovingTheSelectedItemWithUndo) {
  EXPECT_TRUE(invoke(DeleteIntent()));  // no selection: nothing
  // One second is ample for the layout and the animation, so a removal would show by now.
  loop.advance(1s);
  EXPECT_EQ(controller.items().size(), 3u);
  controller.selectItem("b");
  invoke(DeleteIntent());
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "c"}));
  EXPECT_EQ(view.stageCalls, (Strings{"remove"}));

  // Undo and redo go to the undo manager, never to the owner.
  asked.clear();
  // Undo puts "b" back between "a" and "c", not at the end.
  EXPECT_TRUE(invoke(UndoIntent()));
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(invoke(RedoIntent()));
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "c"}));
  EXPECT_TRUE(asked.empty());

  // With the owner handling the delete, the theatre must not remove the item as well, so "a"
  // stays.
  ownerAnswer = true;
  controller.selectItem("a");
  invoke(DeleteIntent());
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "c"}));
}

TEST(TheatrePresetsTest, TheTableViewIsAHorizontalTabStripThatAnswersNoIntent) {
  ui::VirtualEventLoop loop;
  bool closing = false;
  // The callback is asked again at each animationDuration() call: 160 ms normally, and zero once
  // it returns true, so a closing window does not wait for tabs to slide.
  UITableViewController<std::string> table([&] { return closing; }, {"tab1", "tab2"}, "tab2");
  EXPECT_EQ(table.selectedItem(), "tab2");
  EXPECT_EQ(table.scrollAxis, Axis::horizontal);
  EXPECT_EQ(table.dropAxis, Axis::horizontal);
  EXPECT_EQ(table.layoutType, kList);
  EXPECT_FALSE(table.canRequestFocus);
  EXPECT_TRUE(table.selectWhenDragging);
  // Answering false leaves the intent to the theatre's own fallback.
  EXPECT_FALSE(table.intentHandler({Kind::activate}));
  EXPECT_EQ(table.animationDuration(), ui::Duration(160ms));
  closing = true;
  EXPECT_EQ(table.animationDuration(), ui::Duration::zero());
}

// The scroll axis and the drop axis differ: the grid scrolls vertically, but a dropped item goes
// to the left or right of a cell.
TEST(TheatrePresetsTest, TheCollectionViewIsAGridThatForwardsIntentsToItsOwner) {
  ui::VirtualEventLoop loop;
  std::vector<TheatreIntent> asked;
  UICollectionViewController<int> grid(
      [&](const TheatreIntent& intent) {
        asked.push_back(intent);
        return true;
      },
      {1, 2, 3});
  EXPECT_EQ(grid.layoutType, kGrid);
  EXPECT_EQ(grid.scrollAxis, Axis::vertical);
  EXPECT_EQ(grid.dropAxis, Axis::horizontal);
  EXPECT_EQ(grid.maxCrossAxisExtent, 200);
  EXPECT_EQ(grid.itemSpacing, 8);
  EXPECT_EQ(grid.mainAxisSpacing, 8);
  EXPECT_EQ(grid.childAspectRatio, 0.8);
  EXPECT_TRUE(grid.canRequestFocus);
  EXPECT_EQ(grid.selectedItem(), std::nullopt);
  EXPECT_TRUE(grid.intentHandler({Kind::copy}));
  EXPECT_EQ(asked.size(), 1u);
  // A missing owner counts as one that declines, so the handler must check for it before calling.
  UICollectionViewController<int> withoutOwner(nullptr, {});
  EXPECT_FALSE(withoutOwner.intentHandler({Kind::copy}));
}

}  // namespace
}  // namespace folivra
