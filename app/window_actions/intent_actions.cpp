/*
 * Decides when a command tied to the selected workspace may run, and runs it. The workspace is
 * looked up separately for the enabled check and for the call, so invoke tests for null again but
 * does not repeat the other checks.
 */
#include "window_actions/intent_actions.h"

#include "base/src/logger.h"
#include "tabs/workspace.h"
#include "window.h"

namespace folivra {

std::string describeAction(const Action& action) { return readableTypeName(typeid(action).name()); }

WorkspaceBoundAction::WorkspaceBoundAction(Callback callback, Predicate predicate, WorkspaceSource source)
    : callback_(std::move(callback)), predicate_(std::move(predicate)), source_(std::move(source)) {}

Workspace* WorkspaceBoundAction::selectedWorkspace() const {
  // A supplied source replaces the window lookup entirely, even when it returns null.
  if (source_) return source_();
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  return window ? window->workspace() : nullptr;
}

// The predicate comes last, so it sees only a loaded workspace whose pages are not being edited.
bool WorkspaceBoundAction::isEnabled(const ui::Intent&) const {
  Workspace* workspace = selectedWorkspace();
  return workspace && workspace->hasLoadedSuccessfully() && !workspace->isEditingPages().value() &&
         (!predicate_ || predicate_(*workspace));
}

void WorkspaceBoundAction::invoke(const ui::Intent& intent, ui::BuildContext*) {
  // Document commands are the application's; a toolkit intent bound here by
  // mistake runs nothing rather than reaching a callback of the wrong type.
  const auto* command = dynamic_cast<const Intent*>(&intent);
  if (Workspace* workspace = selectedWorkspace(); command && workspace && callback_) callback_(*command, *workspace);
}

const ActionPtr& disabledAction() {
  static const ActionPtr action = std::make_shared<SimpleCallbackAction>([] {}, false);
  return action;
}

// Differs from disabledAction in omitting the false argument.
const ActionPtr& notImplementedAction() {
  static const ActionPtr action = std::make_shared<SimpleCallbackAction>([] {});
  return action;
}

}  // namespace folivra
