/*
 * Runs undo and redo steps as asynchronous actions and files each pushed step by what is running
 * at that moment. An action is expected to push its own inverse: during an undo it lands on the
 * redo stack, otherwise on the undo stack. runStep holds the flag that steers this while pop takes
 * the newest step and awaits it.
 */
#include "base/src/undo_manager.h"

namespace folivra {

UndoManager::UndoManager(std::function<bool()> canRun, std::function<void()> afterRun,
                         std::function<void()> onChanged)
    : canRun_(std::move(canRun)), afterRun_(std::move(afterRun)), onChanged_(std::move(onChanged)) {}

UndoManager::~UndoManager() = default;

void UndoManager::push(std::string label, std::function<ui::Future<void>()> action, const void* group) {
  if (paused_) return;
  UndoAction step(
      std::move(label), [action = std::move(action)](const std::string&) { return action(); }, group);
  Stacks& stacks = active();
  if (undoing_) {
    stacks.redo.push_back(std::move(step));
  } else {
    stacks.undo.push_back(std::move(step));
    // A fresh edit makes the redo steps stale. During a redo they stay: after two undos, the first
    // redo must leave the second one available.
    if (!redoing_) stacks.redo.clear();
  }
  onChanged_();
}

ui::Future<void> UndoManager::undo() { return runStep(false); }

ui::Future<void> UndoManager::redo() { return runStep(true); }

ui::Future<void> UndoManager::runStep(bool redo) {
  if (redo ? !canRedo() : !canUndo()) co_return;
  bool UndoManager::*flag = redo ? &UndoManager::redoing_ : &UndoManager::undoing_;
  this->*flag = true;
  // The manager may be destroyed while the step is awaited; this weak pointer lives in the
  // coroutine and shows whether members may still be touched.
  std::weak_ptr<int> alive = lifetime_;
  std::exception_ptr error;
  try {
    co_await pop(redo ? &Stacks::redo : &Stacks::undo);
  } catch (...) {
    error = std::current_exception();
  }
  // Cleared on failure too, or later pushes would be filed as part of the step.
  if (!alive.expired()) this->*flag = false;
  if (error) std::rethrow_exception(error);
}

ui::Future<void> UndoManager::pop(std::vector<UndoAction> Stacks::*stack) {
  // A refusal leaves the step on its stack, to be run later.
  if (!canRun_()) co_return;
  std::vector<UndoAction>& steps = active().*stack;
  // Taken off before it runs, because the action may push to these stacks. If it throws, the step
  // is not put back and afterRun_ is not called.
  UndoAction step = std::move(steps.back());
  steps.pop_back();
  onChanged_();
  std::weak_ptr<int> alive = lifetime_;
  co_await step.run(step.label());
  if (!alive.expired()) afterRun_();
}

void UndoManager::drop(const void* group) {
  // Steps pushed without a group hold null too, so a null here would match all of them.
  if (!group) return;
  std::size_t dropped = 0;
  for (Stacks* stacks : {&outer_, &nestedStacks_}) {
    for (std::vector<UndoAction>* steps : {&stacks->undo, &stacks->redo}) {
      dropped += std::erase_if(*steps, [group](const UndoAction& step) { return step.group() == group; });
    }
  }
  if (dropped > 0) onChanged_();
}

void UndoManager::startNestedUndoStack() {
  nested_ = true;
  onChanged_();
}

std::vector<UndoAction> UndoManager::endNestedUndoStack() {
  std::vector<UndoAction> steps = std::move(nestedStacks_.undo);
  // Only the undo steps are handed to the caller; the nested redo steps are discarded.
  nestedStacks_ = Stacks();
  nested_ = false;
  onChanged_();
  return steps;
}

void UndoManager::reset() {
  active() = Stacks();
  undoing_ = false;
  redoing_ = false;
  paused_ = false;
  onChanged_();
}

}  // namespace folivra
