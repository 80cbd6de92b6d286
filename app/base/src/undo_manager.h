#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/foundation/future.h"

namespace folivra {

// One step of history: a label for the log and the asynchronous action that
// performs the inverse of the change.
class UndoAction {
 public:
  using Run = std::function<ui::Future<void>(const std::string& label)>;

  UndoAction(std::string label, Run onRun, const void* group = nullptr)
      : label_(std::move(label)), onRun_(std::move(onRun)), group_(group) {}

  const std::string& label() const { return label_; }
  ui::Future<void> run(const std::string& label) const { return onRun_(label); }
  // Who may drop the step with others of its kind (UndoManager::drop); none
  // for most steps.
  const void* group() const { return group_; }

 private:
  std::string label_;
  Run onRun_;
  const void* group_;
};

// The undo and redo history of one editing context. Running a step normally
// pushes the inverse of the inverse: a push while undoing lands on the redo
// stack, a push while redoing on the undo stack (keeping the redo stack), any
// other push empties the redo stack. A nested pair of stacks takes over while
// one element is edited in place. Loop thread only.
class UndoManager {
 public:
  // `canRun` is asked before each step, `afterRun` called after a step's
  // action completed, `onChanged` whenever the stacks or the mode change.
  UndoManager(std::function<bool()> canRun, std::function<void()> afterRun, std::function<void()> onChanged);
  ~UndoManager();
  UndoManager(const UndoManager&) = delete;
  UndoManager& operator=(const UndoManager&) = delete;

  // A step of a `group` can be dropped with the others of that group.
  void push(std::string label, std::function<ui::Future<void>()> action, const void* group = nullptr);
  // Drops every step of `group` from all stacks, for steps that could no
  // longer do what they stand for: Undo and Redo go on to the steps next
  // to them, as if they had never been recorded.
  void drop(const void* group);

  // Runs the newest step of the active undo (redo) stack. A failing action
  // fails the returned future; the step is then gone.
  ui::Future<void> undo();
  ui::Future<void> redo();
  bool canUndo() const { return !active().undo.empty(); }
  bool canRedo() const { return !active().redo.empty(); }

  bool undoing() const { return undoing_; }
  bool redoing() const { return redoing_; }
  bool paused() const { return paused_; }
  bool nested() const { return nested_; }

  void startNestedUndoStack();
  // Leaves nested mode and hands back its undo steps, oldest first.
  std::vector<UndoAction> endNestedUndoStack();

  // While paused, pushes are ignored.
  void pause() { paused_ = true; }
  void resume() { paused_ = false; }
  // Empties the active pair and clears the flags; stays nested when nested.
  void reset();

 private:
  struct Stacks {
    std::vector<UndoAction> undo;
    std::vector<UndoAction> redo;
  };

  Stacks& active() { return nested_ ? nestedStacks_ : outer_; }
  const Stacks& active() const { return nested_ ? nestedStacks_ : outer_; }
  ui::Future<void> runStep(bool redo);
  ui::Future<void> pop(std::vector<UndoAction> Stacks::*stack);

  std::function<bool()> canRun_;
  std::function<void()> afterRun_;
  std::function<void()> onChanged_;
  Stacks outer_;
  Stacks nestedStacks_;
  bool nested_ = false;
  bool undoing_ = false;
  bool redoing_ = false;
  bool paused_ = false;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
