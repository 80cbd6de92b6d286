#include "base/src/undo_manager.h"

#include <gtest/gtest.h>

#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

// A document of labelled changes whose every step pushes its inverse, as
// the editors' steps do.
class UndoManagerTest : public ::testing::Test {
 protected:
  // Records `label` and pushes a step that records its inverse in turn.
  // A step of `group`, when given, whose inverse is of it too.
  void change(const std::string& label, const void* group = nullptr) {
    log.push_back(label);
    undo.push(
        label,
        [this, label, group] {
          std::string inverse = label.starts_with("un ") ? label.substr(3) : "un " + label;
          change(inverse, group);
          return ui::Future<void>::fromValue();
        },
        group);
  }

  void settle(const ui::Future<void>& step) {
    loop.runUntilIdle();
    ASSERT_TRUE(step.isCompleted());
  }

  ui::VirtualEventLoop loop;
  std::vector<std::string> log;
  bool allowed = true;
  int afterRuns = 0;
  int changes = 0;
  UndoManager undo{[this] { return allowed; }, [this] { ++afterRuns; }, [this] { ++changes; }};
};

TEST_F(UndoManagerTest, UndoAndRedoFileTheInversesOnTheOtherStack) {
  change("A");
  change("B");
  change("C");
  settle(undo.undo());  // C undone; its inverse goes to redo
  settle(undo.undo());  // B undone
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C", "un C", "un B"}));
  settle(undo.redo());  // B again; the redo of C stays
  EXPECT_EQ(log.back(), "B");
  EXPECT_TRUE(undo.canRedo());
  settle(undo.redo());
  EXPECT_EQ(log.back(), "C");
  EXPECT_FALSE(undo.canRedo());
  EXPECT_EQ(afterRuns, 4);
  EXPECT_FALSE(undo.undoing() || undo.redoing());
}

TEST_F(UndoManagerTest, ANewChangeEmptiesTheRedoStack) {
  change("A");
  settle(undo.undo());
  EXPECT_TRUE(undo.canRedo());
  change("C");
  EXPECT_FALSE(undo.canRedo());
  EXPECT_TRUE(undo.canUndo());
}

TEST_F(UndoManagerTest, PushesWhileAStepRunsAreFiledByTheFlag) {
  ui::Completer<void> engine;
  undo.push("Move", [&] { return engine.future(); });
  auto step = undo.undo();
  EXPECT_TRUE(undo.undoing());
  change("unrelated");  // lands on the redo stack while undoing
  engine.complete();
  settle(step);
  EXPECT_FALSE(undo.undoing());
  EXPECT_FALSE(undo.canUndo());
  EXPECT_TRUE(undo.canRedo());
}

TEST_F(UndoManagerTest, PausedPushesAreIgnored) {
  undo.pause();
  change("drag");
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(changes, 0);
  undo.resume();
  change("drop");
  EXPECT_TRUE(undo.canUndo());
  EXPECT_EQ(changes, 1);
}

TEST_F(UndoManagerTest, RefusedStepsStayWhereTheyAre) {
  change("A");
  changes = 0;
  allowed = false;
  settle(undo.undo());
  EXPECT_TRUE(undo.canUndo());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(afterRuns, 0);
  settle(undo.redo());  // nothing to redo: silent
}

TEST_F(UndoManagerTest, NestedStacksKeepAnInPlaceEditApart) {
  change("Insert");
  undo.startNestedUndoStack();
  EXPECT_FALSE(undo.canUndo());
  change("Para/type");
  change("Para/bold");
  settle(undo.undo());
  EXPECT_TRUE(undo.canRedo());
  undo.reset();  // empties only the nested pair
  EXPECT_TRUE(undo.nested());
  EXPECT_FALSE(undo.canUndo() || undo.canRedo());
  change("Para/italic");
  auto steps = undo.endNestedUndoStack();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].label(), "Para/italic");
  EXPECT_TRUE(undo.canUndo());
  settle(undo.undo());
  EXPECT_EQ(log.back(), "un Insert");
}

TEST_F(UndoManagerTest, AFailingStepFailsTheUndoAndClearsTheFlag) {
  undo.push("Broken", [] { return ui::Future<void>::fromError(std::make_exception_ptr(std::runtime_error("engine gone"))); });
  auto step = undo.undo();
  settle(step);
  EXPECT_TRUE(step.hasError());
  EXPECT_FALSE(undo.undoing());
  EXPECT_EQ(afterRuns, 0);
  change("next");  // a normal change again, not filed as part of an undo
  EXPECT_TRUE(undo.canUndo());
  EXPECT_FALSE(undo.canRedo());
}

// Steps that can no longer do what they stand for go from every stack;
// Undo and Redo take the others in their order.
TEST_F(UndoManagerTest, DroppedStepsLeaveEveryStackAndTheOthersKeepTheirOrder) {
  const char outline = 0;
  change("A");
  change("rename", &outline);
  change("B");
  change("move", &outline);
  settle(undo.undo());  // "un move" on the redo stack
  undo.startNestedUndoStack();
  change("type", &outline);
  changes = 0;
  undo.drop(&outline);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(undo.endNestedUndoStack().empty());
  EXPECT_FALSE(undo.canRedo());
  log.clear();
  while (undo.canUndo()) settle(undo.undo());
  EXPECT_EQ(log, (std::vector<std::string>{"un B", "un A"}));
  while (undo.canRedo()) settle(undo.redo());
  EXPECT_EQ(log, (std::vector<std::string>{"un B", "un A", "A", "B"}));
}

TEST_F(UndoManagerTest, ResetClearsEverything) {
  change("A");
  undo.pause();
  undo.reset();
  EXPECT_FALSE(undo.canUndo() || undo.paused());
}

}  // namespace
}  // namespace folivra
