/*
 * Works out at dispatch time which document a command acts on and whether it may run.
 * WorkspaceBoundAction looks the workspace up anew in isEnabled and in invoke instead of keeping a
 * pointer, so a change of tab takes effect without rebinding.
 */
#include "actions/intent_actions.h"

#include "base/src/logger.h"
#include "tabs/workspace.h"
#include "window.h"

namespace folivra {

std::string Action::toString() const { return readableTypeName(typeid(*this).name()); }

std::string SimpleCallbackAction::toString() const {
  return std::string("SimpleCallbackAction(enabled: ") + (enabled_ ? "true" : "false") + ")";
}

WorkspaceBoundAction::WorkspaceBoundAction(Callback callback, Predicate predicate, WorkspaceSource source)
    : callback_(std::move(callback)), predicate_(std::move(predicate)), source_(std::move(source)) {}

Workspace* WorkspaceBoundAction::selectedWorkspace() const {
  // A given source replaces the window lookup entirely, even when it returns null.
  if (source_) return source_();
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? window->workspace() : nullptr;
}

bool WorkspaceBoundAction::isEnabled(const Intent&) const {
  Workspace* workspace = selectedWorkspace();
  // The null test has to come first; the predicate comes last, so it sees only a loaded workspace
  // outside page editing.
  return workspace && workspace->hasLoadedSuccessfully() && !workspace->isEditingPages().value() &&
         (!predicate_ || predicate_(*workspace));
}

// Tests only for a workspace and a callback; the other conditions are left to isEnabled, which
// callers ask first.
void WorkspaceBoundAction::invoke(const Intent& intent, ui::BuildContext*) {
  if (Workspace* workspace = selectedWorkspace(); workspace && callback_) callback_(intent, *workspace);
}

std::string WorkspaceBoundAction::toString() const { return "WorkspaceBoundAction"; }

const ActionPtr& disabledAction() {
  static const ActionPtr action = std::make_shared<SimpleCallbackAction>([] {}, false);
  return action;
}

const ActionPtr& notImplementedAction() {
  static const ActionPtr action = std::make_shared<SimpleCallbackAction>([] {});
  return action;
}

}  // namespace folivra
