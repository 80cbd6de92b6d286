/*
 * Drives the list controller behind the theatre view through inserts, deletes, moves, replacements
 * and selection, with a fake view on a virtual clock. With a view attached, an animated change
 * makes the controller immutable, waits one layout frame, commits the items and tells the owner,
 * then runs an animation whose end lifts the lock. Public changes that arrive meanwhile are
 * queued, internal ones refused. Without a view, changes commit at once. Small edits leave steps
 * on an undo manager, either the controller's own or one that the caller shares with it, and a
 * tree records none.
 */
#include "controls/theatre_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_theatre_view.h"
#include "support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Controller = TheatreController<std::string>;
using Position = TheatrePosition<std::string>;
using ItemPtr = TheatreItemPtr<std::string>;

// A list of letters with its owner's callbacks written to `events`, shown by
// a fake view on the virtual clock.
class TheatreControllerTest : public ::testing::Test {
 protected:
  // Subclasses pass options and an undo manager. With a null manager, the default, the controller
  // uses one of its own.
  explicit TheatreControllerTest(TheatreOptions<std::string> options = {}, UndoManager* undo = nullptr)
      : controller([](const TheatreIntent&) { return false; }, {"a", "b", "c"}, Axis::vertical, Axis::vertical, undo,
                   std::move(options)) {
    // All callbacks write into one list, so a test checks their order as well as their arguments.
    controller.onWillSelect = [this](const std::optional<std::string>& item, UISelectionChangedCause cause) {
      events.push_back("will select " + item.value_or("none") +
                       (cause == UISelectionChangedCause::user ? " by user" : ""));
    };
    controller.onDidSelect = [this](const std::optional<std::string>& item) {
      events.push_back("did select " + item.value_or("none"));
    };
    controller.onDidInsert = [this](int index, const Strings& items) {
      events.push_back("did insert " + join(items) + " at " + std::to_string(index));
    };
    controller.onDidDelete = [this](const Strings& items) { events.push_back("did delete " + join(items)); };
    controller.onDidReplace = [this](const std::string& from, const std::string& to) {
      events.push_back("did replace " + from + " with " + to);
    };
    controller.onAnimationEnd = [this] { events.push_back("animation end"); };
  }

  static std::string join(const Strings& items) {
    std::string text;
    for (const std::string& item : items) text += item;
    return text;
  }
  // Lets one layout frame pass and the animation end.
  void finishAnimation() { loop.advance(300ms); }
  // Returns the events and empties the list, so the next check sees just what happened since.
  Strings takeEvents() { return std::exchange(events, {}); }
  // An undo or redo step completes once the loop is idle. The animation it starts may still be
  // ahead, which is why finishAnimation() usually follows.
  void settle(const ui::Future<void>& step) {
    loop.runUntilIdle();
    ASSERT_TRUE(step.isCompleted());
  }

  // Order matters: the callbacks write to events, so it is declared before the controller, and the
  // view refers to the controller, so it comes last and is destroyed first.
  ui::VirtualEventLoop loop;
  testing::LogCapture log;
  Strings events;
  Controller controller;
  testing::FakeTheatreView<std::string> view{controller};
};

TEST_F(TheatreControllerTest, OneInsertAnimatesAndUndoRedoRepeatItAtTheSamePlace) {
  controller.insert({"d"});
  // The lock is set within insert() itself, before the items change, so nothing can slip in while
  // the layout is pending.
  EXPECT_TRUE(controller.immutable());
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));  // waits for the layout
  loop.advance(testing::FakeTheatreView<std::string>::kFrame);
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
  // The owner hears of the insert when the items change, one frame in, not when the animation
  // ends.
  EXPECT_EQ(takeEvents(), (Strings{"did insert d at 3"}));
  finishAnimation();
  EXPECT_EQ(takeEvents(), (Strings{"animation end"}));
  EXPECT_FALSE(controller.immutable());
  // Kept to show that redo brings back the same record and does not make a new one for "d".
  // Whatever refers to the row by its key stays valid.
  TheatreItemKey key = controller.records().back()->key();

  settle(controller.undoManager().undo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(controller.canRedo());
  settle(controller.undoManager().redo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
  EXPECT_EQ(controller.records().back()->key(), key);
  // Undo and redo go through the view's stages like the first insert, so they animate too.
  EXPECT_EQ(view.stageCalls, (Strings{"insert", "remove", "insert"}));
  EXPECT_TRUE(controller.canUndo());
}

// Both cases finish inside insert(): the items are there without advancing the clock, and the view
// is not asked to stage anything. The owner still gets "animation end", so code waiting for it is
// not left hanging.
TEST_F(TheatreControllerTest, SeveralItemsOrASkippedAnimationCommitAtOnceWithoutUndo) {
  struct Case {
    Strings items;
    bool skipAnimation;
    std::string inserted;
  };
  for (const Case& c : {Case{{"x", "y"}, false, "did insert xy at 1"}, Case{{"x"}, true, "did insert x at 1"}}) {
    // Reloading gives each round the same list and an empty history, so the canUndo() check speaks
    // about this insert alone.
    controller.reload({"a", "b"});
    takeEvents();
    controller.insert(c.items, {.index = 1, .skipAnimation = c.skipAnimation});
    EXPECT_EQ(takeEvents(), (Strings{c.inserted, "animation end"}));
    EXPECT_FALSE(controller.canUndo());
    EXPECT_TRUE(view.stageCalls.empty());
  }
}

TEST_F(TheatreControllerTest, InsertGoesAfterTheSelectionAndSelectsOnlyWhenCommitted) {
  controller.selectItem("a");
  takeEvents();
  // Without an index the new item goes after the selected one: "a" is at 0, so "x" lands at 1.
  controller.insert({"x"}, {.select = true});
  // Selecting "x" now would name an item that the list does not show yet.
  EXPECT_EQ(controller.selectedItem(), "a");
  loop.advance(testing::FakeTheatreView<std::string>::kFrame);
  EXPECT_EQ(controller.items(), (Strings{"a", "x", "b", "c"}));
  EXPECT_EQ(takeEvents(), (Strings{"did insert x at 1", "will select x", "did select x"}));
  // An index out of range lands at the nearest end.
  finishAnimation();
  // 99 is brought down to the list's length of 4. Two items commit at once, so the result can be
  // read without advancing the clock, but the animation before had to end or they would have been
  // queued.
  controller.insert({"y", "z"}, {.index = 99});
  EXPECT_EQ(controller.items(), (Strings{"a", "x", "b", "c", "y", "z"}));
}

// The owner learns that the selection is gone before it learns of the delete, so it does not find
// a deleted item still selected.
TEST_F(TheatreControllerTest, DeletingTheSelectedItemClearsTheSelectionFirst) {
  controller.selectItem("b");
  takeEvents();
  controller.deleteItems({"b"});
  loop.advance(testing::FakeTheatreView<std::string>::kFrame);
  EXPECT_EQ(takeEvents(), (Strings{"will select none", "did select none", "did delete b"}));
  EXPECT_EQ(controller.items(), (Strings{"a", "c"}));
}

TEST_F(TheatreControllerTest, UndoingADeleteReinsertsAfterTheFormerPredecessor) {
  struct Case {
    std::string deleted;
    std::string reinserted;
  };
  // "a" has no predecessor and goes back to 0. "c" goes back after "b", to 2.
  for (const Case& c : {Case{"a", "did insert a at 0"}, Case{"c", "did insert c at 2"}}) {
    controller.reload({"a", "b", "c"});
    controller.deleteItems({c.deleted});
    finishAnimation();
    takeEvents();
    settle(controller.undoManager().undo());
    finishAnimation();
    EXPECT_EQ(takeEvents(), (Strings{c.reinserted, "animation end"}));
    EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  }
}

TEST_F(TheatreControllerTest, UndoingAMoveOfTheFirstItemPutsItBeforeItsFollower) {
  // A position names an item and a side of it, so the end of "c" places "a" behind it.
  EXPECT_TRUE(controller.reorderInternal(Position{"c", Affinity::end}, controller.itemsLoaderForData({"a"})));
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));  // waits for the layout
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"b", "c", "a"}));
  EXPECT_EQ(takeEvents(), (Strings{"animation end"}));  // a move tells the owner nothing else
  // "a" was first and has no predecessor to return to. The undo step therefore has to remember its
  // follower "b" and put it before that.
  settle(controller.undoManager().undo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  settle(controller.undoManager().redo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"b", "c", "a"}));
}

TEST_F(TheatreControllerTest, ReorderAppendsRowsAfterTheMovedBlockAndIgnoresDropsOntoItself) {
  auto records = controller.itemsLoaderForData({"a"});
  // The target is the dragged item itself, so the order must not change.
  controller.doReorder(Position{"a", Affinity::end}, records, {});
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  // The center of "b" counts as after it here: "a" moves behind "b", and the extra rows follow "a"
  // in their given order.
  controller.reorderInternal(Position{"b", Affinity::center}, records, Strings{"a1", "a2"});
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"b", "a", "a1", "a2", "c"}));
}

TEST_F(TheatreControllerTest, DeletingItemsThatAreNotDisplayedIgnoresThem) {
  // Nothing is left to delete, so no animation starts and not even "animation end" is sent.
  controller.deleteItems({"x", "y"});
  finishAnimation();
  EXPECT_TRUE(events.empty());
  // Unknown items are left out without a word in the log, and the rest of the request goes ahead.
  controller.deleteItems({"x", "b"});
  finishAnimation();
  EXPECT_EQ(takeEvents(), (Strings{"did delete b", "animation end"}));
  EXPECT_TRUE(log.lines().empty());
}

// The three calls are made at one moment. The first starts running, and the other two wait their
// turn in the order they were made.
TEST_F(TheatreControllerTest, ChangesDuringAnAnimationWaitInTheQueue) {
  controller.insert({"d"});
  controller.deleteItems({"a"});
  controller.insert({"x", "y"});
  EXPECT_EQ(controller.lengthIncludePending(), 5);  // 3 shown + d + x, y - a
  loop.advance(testing::FakeTheatreView<std::string>::kFrame);
  // Still 5: "d" has moved from the pending count to the shown one, and the queue has not changed.
  EXPECT_EQ(controller.lengthIncludePending(), 5);
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
  // The insert's animation ends at 16 + 210 ms; the next tick, at 300 ms,
  // runs the delete, and the one after it the insert.
  loop.advance(250ms);
  // The clock stands at 266 ms. The animation is over, but the tick that takes the next change has
  // not come yet.
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
  // Now at 326 ms: the delete began at 300 ms and its layout frame of 16 ms has passed.
  loop.advance(60ms);
  EXPECT_FALSE(controller.contains("a"));
  loop.advance(400ms);
  EXPECT_EQ(controller.items(), (Strings{"b", "c", "d", "x", "y"}));
  EXPECT_EQ(controller.selectedItem(), "y");  // a queued insert selects its last item
  EXPECT_EQ(controller.lengthIncludePending(), 5);
}

// Two different states are covered. "a" is already being deleted and "b" is waiting in the queue,
// and a repeat of either is logged and dropped. Letting it through would run a delete for an item
// that is gone by then.
TEST_F(TheatreControllerTest, ASecondQueuedDeleteOfTheSameItemIsDropped) {
  controller.deleteItems({"a"});
  controller.deleteItems({"a"});  // being deleted
  controller.deleteItems({"b"});
  controller.deleteItems({"b"});  // already queued
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[0].find("[DELETE] a is being deleted! skip"), std::string::npos);
  EXPECT_NE(log.lines()[1].find("[DELETE] b is already postponed list! skip"), std::string::npos);
  // Long enough for the running delete and the queued one after it.
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"c"}));
}

// Unlike insert() and deleteItems(), these calls do not queue. They work on records and positions
// taken from the current list, which may no longer fit once the running change is done.
TEST_F(TheatreControllerTest, InternalChangesAreRefusedWhileImmutable) {
  controller.insert({"d"});
  auto records = controller.itemsLoaderForData({"a"});
  controller.insertInternal(std::nullopt, {controller.makeItem("x")});
  controller.deleteInternal(records);
  EXPECT_FALSE(controller.reorderInternal(Position{"c", Affinity::end}, records)) << "a drop hears of the refusal";
  // This refusal goes to the reports, not to the log lines like the three above, and names the
  // half-open range [0, 2).
  controller.deleteRange(0, 2);
  ASSERT_GE(log.lines().size(), 3u);
  EXPECT_NE(log.lines()[0].find("Ignore INSERT during immutable!"), std::string::npos);
  EXPECT_NE(log.lines()[1].find("Ignore DELETE during immutable!"), std::string::npos);
  EXPECT_NE(log.lines()[2].find("Ignore REORDER during immutable!"), std::string::npos);
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_NE(log.reports()[0].text.find("Ignore DELETE during immutable state [0, 2)!"), std::string::npos);
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
}

TEST_F(TheatreControllerTest, TheOwnUndoManagerRunsNothingWhileImmutable) {
  controller.insert({"d"});
  // The future still completes when the step is refused, so a caller waiting for it is not stuck.
  settle(controller.undoManager().undo());  // refused: the insert is still running
  // Nothing to redo shows that the step was not taken off the history. The same undo works once
  // the animation has ended.
  EXPECT_FALSE(controller.canRedo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
  settle(controller.undoManager().undo());
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  EXPECT_TRUE(controller.canRedo());
}

TEST_F(TheatreControllerTest, DeleteRangeClampsItsBounds) {
  // -5 becomes 0, so the range is [0, 1) and just "a" goes.
  controller.deleteRange(-5, 1);
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"b", "c"}));
  // 99 becomes the length, 2. Of "b" and "c" the range [1, 2) takes "c".
  controller.deleteRange(1, 99);
  finishAnimation();
  // A start beyond the end makes an empty range, which deletes nothing.
  controller.deleteRange(3, 1);
  EXPECT_EQ(controller.items(), (Strings{"b"}));
}

TEST_F(TheatreControllerTest, ReplacePutsANewRecordInPlaceAndKeepsTheSelectionOnIt) {
  controller.selectItem("b");
  takeEvents();
  TheatreItemKey oldKey = controller.records()[1]->key();
  // "x" is not in the list, so this does no more than log a line.
  controller.replace("x", "y");
  EXPECT_NE(log.lines().at(0).find("[theatre] replace: x"), std::string::npos);
  controller.insert({"d"});  // a replace is not refused while immutable
  controller.replace("b", "B");
  // "d" is still waiting for its layout frame, so the list has three items, with the new one in
  // the old place.
  EXPECT_EQ(controller.items(), (Strings{"a", "B", "c"}));
  // The replacement is a new record with a new key, so a key held for the old row no longer finds
  // it.
  EXPECT_NE(controller.records()[1]->key(), oldKey);
  // The selection moves to the new item before the owner hears of the replacement, so it does not
  // point at an item that has gone.
  EXPECT_EQ(takeEvents(), (Strings{"will select B", "did select B", "did replace b with B"}));
}

TEST_F(TheatreControllerTest, SelectingCallsBackOnlyOnAChangeAndScrollsAndFocusesWhenAttached) {
  controller.selectItemByUser("b");
  // Selecting the same item again does nothing: no callback, no scrolling and no second focus
  // request.
  controller.selectItemByUser("b");
  EXPECT_EQ(takeEvents(), (Strings{"will select b by user", "did select b"}));
  EXPECT_EQ(view.scrolledTo, (std::vector<TheatreItemKey>{controller.records()[1]->key()}));
  EXPECT_EQ(view.focusRequests, 1);
  // From here on selections change without taking the focus, which is why the count below is still
  // 1.
  controller.suppressFocusRequest = true;
  controller.selectItem("zzz");  // not displayed: stored, nothing to scroll to
  controller.selectItem(std::nullopt);
  EXPECT_EQ(view.focusRequests, 1);
  EXPECT_EQ(view.scrolledTo.size(), 1u);
  EXPECT_EQ(controller.selectedItem(), std::nullopt);
}

TEST_F(TheatreControllerTest, RecordsReadTheirRowsThroughTheView) {
  // Holding the record keeps it alive past the delete below, so its state can be read after it has
  // left the list.
  ItemPtr b = controller.records()[1];
  // The fake view's rows are 100 wide and 20 high, so the row at index 1 starts at 20.
  EXPECT_EQ(b->localRect(), ui::Rect::fromLTWH(0, 20, 100, 20));
  EXPECT_EQ(controller.getItemGlobalRect("b"), b->globalRect());
  EXPECT_EQ(b->toString(), "[1][" + std::to_string(b->key()) + "][true][b]");
  EXPECT_EQ((Position{"b", Affinity::start}).toString(), "[_Affinity.start] b");
  view.hidden.insert(b->key());
  EXPECT_FALSE(b->layouted());
  // The item is still in the list, but a row that is not laid out has no rectangle, so callers
  // must expect an empty result.
  EXPECT_EQ(controller.getItemGlobalRect("b"), std::nullopt);
  controller.deleteItems({"b"});
  loop.advance(testing::FakeTheatreView<std::string>::kFrame);
  // The record has left the list, hence the index of -1, yet it counts as animating until its row
  // has finished disappearing.
  EXPECT_TRUE(b->animating());
  EXPECT_EQ(b->index(), -1);
  finishAnimation();
  EXPECT_FALSE(b->animating());
}

// Turning scrolling off is temporary. It comes back by itself 160 ms later, and the two steps pin
// that moment to the millisecond.
TEST_F(TheatreControllerTest, CanScrollTurnsBackOnAfterOneAnimation) {
  controller.setCanScroll(false);
  loop.advance(159ms);
  EXPECT_FALSE(controller.canScroll());
  loop.advance(1ms);
  EXPECT_TRUE(controller.canScroll());
}

TEST_F(TheatreControllerTest, ReloadEmptiesTheOwnHistory) {
  controller.deleteItems({"a"});
  finishAnimation();
  ASSERT_TRUE(controller.canUndo());
  // The old steps refer to items that the reload throws away, so the controller's own history goes
  // with them. The second argument selects "y" in the new list.
  controller.reload({"x", "y"}, "y");
  EXPECT_FALSE(controller.canUndo() || controller.canRedo());
  EXPECT_EQ(controller.items(), (Strings{"x", "y"}));
  EXPECT_EQ(controller.selectedItem(), "y");
  controller.clear();
  EXPECT_TRUE(controller.items().empty());
}

// The outline view's list: a tree on the document's undo manager.
class TheatreTreeTest : public TheatreControllerTest {
 protected:
  TheatreTreeTest() : TheatreControllerTest({.tree = true}, &documentUndo) {}

  UndoManager documentUndo{[] { return true; }, [] {}, [] {}};
};

// The shared history starts with one step of the document's own. Neither the reload may empty it
// nor the three tree changes add to it.
TEST_F(TheatreTreeTest, ATreeKeepsItsOwnersHistoryAndRecordsNothing) {
  documentUndo.push("Edit text", [] { return ui::Future<void>::fromValue(); });
  controller.reload({"x", "y"});
  controller.insert({"z"});
  finishAnimation();
  controller.deleteItems({"x"});
  finishAnimation();
  // The list is "y", "z" at this point, and the start of "y" puts "z" before it.
  controller.reorderInternal(Position{"y", Affinity::start}, controller.itemsLoaderForData({"z"}));
  finishAnimation();
  EXPECT_EQ(controller.items(), (Strings{"z", "y"}));
  settle(documentUndo.undo());
  // One undo used up "Edit text". If the tree had recorded its changes, steps would be left.
  EXPECT_FALSE(documentUndo.canUndo());  // only the document's own step was there
}

// A tree has no queue. The second insert and the delete are logged and lost, so a caller that
// needs them has to ask again after the animation.
TEST_F(TheatreTreeTest, ATreeDropsChangesDuringAnAnimation) {
  controller.insert({"d"});
  controller.insert({"e"});
  controller.deleteItems({"a"});
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[0].find("Can't postpone operation for (tree: true)!"), std::string::npos);
  // Three shown plus "d". The dropped changes do not count as pending.
  EXPECT_EQ(controller.lengthIncludePending(), 4);
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c", "d"}));
}

TEST_F(TheatreTreeTest, ExpandingSkipsTheLayoutAndTellsTheOwnerOnlyTheEnd) {
  // Set before the insert, this flag marks the new rows as opened by expanding, not added. They
  // commit without a layout frame and the owner gets no "did insert".
  controller.isExpandingOrCollapsing = true;
  controller.insertInternal(Position{"a", Affinity::end}, {controller.makeItem("a1")});
  EXPECT_EQ(controller.items(), (Strings{"a", "a1", "b", "c"}));  // no layout frame
  finishAnimation();
  EXPECT_EQ(takeEvents(), (Strings{"animation end"}));
  // The controller clears the flag when the animation ends, so the next insert is an ordinary one
  // again.
  EXPECT_FALSE(controller.isExpandingOrCollapsing);
}

// The undo manager lives longer than the controller, so a recorded step can run after its
// controller has been destroyed. It must notice that and complete without touching it.
TEST(TheatreOwnerHistoryTest, StepsThatOutliveTheControllerDoNothing) {
  ui::VirtualEventLoop loop;
  UndoManager undo{[] { return true; }, [] {}, [] {}};
  // A step of the document's own, placed under the controller's. It shows whether the controller
  // empties or uses up history that is not its own.
  undo.push("Edit text", [] { return ui::Future<void>::fromValue(); });
  {
    Controller controller([](const TheatreIntent&) { return false; }, {"a", "b"}, Axis::vertical, Axis::vertical,
                          &undo);
    EXPECT_TRUE(undo.canUndo());  // creating the controller reloads without emptying it
    controller.deleteItems({"a"});
    ASSERT_EQ(controller.items(), (Strings{"b"}));  // detached: committed at once
    controller.reload({"x"});
    // A reload empties the history only when the controller owns it, so the steps here survive.
    EXPECT_TRUE(undo.canUndo());
  }
  auto step = undo.undo();  // the controller's Remove step, now without its controller
  loop.runUntilIdle();
  EXPECT_TRUE(step.isCompleted() && !step.hasError());
  // The orphaned step was taken off, and "Edit text" is still there beneath it.
  EXPECT_TRUE(undo.canUndo());
}

TEST(TheatreDetachedTest, ChangesWithoutAViewCommitAtOnceAndADisposedViewCommitsWhatItHeld) {
  ui::VirtualEventLoop loop;
  Strings inserted;
  Controller controller([](const TheatreIntent&) { return false; }, {"a"}, Axis::vertical, Axis::vertical);
  controller.onDidInsert = [&](int, const Strings& items) { inserted.push_back(items.front()); };
  controller.insert({"b"});
  EXPECT_EQ(controller.items(), (Strings{"a", "b"}));
  // A single insert records its undo step even when no view is there to animate it.
  EXPECT_TRUE(controller.canUndo());
  {
    testing::FakeTheatreView<std::string> view(controller);
    controller.insert({"c"});  // waits for the view's layout, which never comes
  }
  // Destroying the view ends the wait: the insert of "c" is committed, the owner is told and the
  // lock is lifted. Otherwise the controller would stay immutable for good.
  EXPECT_FALSE(controller.immutable());
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
  EXPECT_EQ(inserted, (Strings{"b", "c"}));
  // Time passes to show that nothing left over from the destroyed view inserts "c" a second time.
  loop.advance(1s);
  EXPECT_EQ(controller.items(), (Strings{"a", "b", "c"}));
}

}  // namespace
}  // namespace folivra
