#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/widgets/actions.h"
#include "window_commands.h"

namespace folivra {

class Workspace;

// The toolkit's actions, maps and binding helpers are the application's:
// an action carries out the intents of one class and is asked whether it is
// enabled at every dispatch.
using ui::Action;
using ui::ActionMap;
using ui::bindAction;
using ui::CallbackAction;
using ui::onIntent;
using ActionPtr = std::shared_ptr<Action>;

// How dispatch warnings show an action: its class name.
std::string describeAction(const Action& action);

// Runs a callback that ignores the intent; enabled as constructed.
class SimpleCallbackAction : public Action {
 public:
  explicit SimpleCallbackAction(std::function<void()> callback, bool enabled = true)
      : callback_(std::move(callback)), enabled_(enabled) {}
  bool isEnabled(const ui::Intent&) const override { return enabled_; }
  void invoke(const ui::Intent&, ui::BuildContext*) override {
    if (callback_) callback_();
  }

 private:
  std::function<void()> callback_;
  bool enabled_;
};

// A document command: enabled only while the selected tab is a document
// that has loaded successfully and is not showing the page organizer, and
// the predicate, when given, agrees. Runs on that document.
class WorkspaceBoundAction : public Action {
 public:
  using Callback = std::function<void(const Intent& intent, Workspace& workspace)>;
  using Predicate = std::function<bool(Workspace& workspace)>;
  // Where the selected document comes from; the window's by default.
  using WorkspaceSource = std::function<Workspace*()>;

  explicit WorkspaceBoundAction(Callback callback, Predicate predicate = {}, WorkspaceSource source = {});
  bool isEnabled(const ui::Intent& intent) const override;
  void invoke(const ui::Intent& intent, ui::BuildContext* context) override;

 private:
  Workspace* selectedWorkspace() const;

  Callback callback_;
  Predicate predicate_;
  WorkspaceSource source_;
};

// The shared action that is never enabled: an intent bound to it goes on to
// the text-editing fallback.
const ActionPtr& disabledAction();
// The shared action that consumes its intent and does nothing.
const ActionPtr& notImplementedAction();

}  // namespace folivra
