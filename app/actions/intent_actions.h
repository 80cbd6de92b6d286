#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "window_commands.h"

namespace ui {
class BuildContext;
}

namespace folivra {

class Workspace;

// Carries out the intents of one class. Whether it may run is asked again
// at every dispatch.
class Action {
 public:
  virtual ~Action() = default;
  virtual bool isEnabled(const Intent& intent) const {
    (void)intent;
    return true;
  }
  // `context` is where the dispatch started.
  virtual void invoke(const Intent& intent, ui::BuildContext* context) = 0;
  // How dispatch warnings show the action.
  virtual std::string toString() const;
};
using ActionPtr = std::shared_ptr<Action>;

// Intent classes to actions; an entry counts for its exact class only.
using ActionMap = std::unordered_map<std::type_index, ActionPtr>;

template <class I>
std::pair<const std::type_index, ActionPtr> bindAction(ActionPtr action) {
  return {std::type_index(typeid(I)), std::move(action)};
}

// Runs a callback that ignores the intent; enabled as constructed.
class SimpleCallbackAction : public Action {
 public:
  explicit SimpleCallbackAction(std::function<void()> callback, bool enabled = true)
      : callback_(std::move(callback)), enabled_(enabled) {}
  bool isEnabled(const Intent&) const override { return enabled_; }
  void invoke(const Intent&, ui::BuildContext*) override {
    if (callback_) callback_();
  }
  std::string toString() const override;

 private:
  std::function<void()> callback_;
  bool enabled_;
};

// Always enabled; calls back with the intent, as its class.
template <class I>
class CallbackAction : public Action {
 public:
  explicit CallbackAction(std::function<void(const I&)> callback) : callback_(std::move(callback)) {}
  void invoke(const Intent& intent, ui::BuildContext*) override {
    if (callback_) callback_(static_cast<const I&>(intent));
  }

 private:
  std::function<void(const I&)> callback_;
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
  bool isEnabled(const Intent& intent) const override;
  void invoke(const Intent& intent, ui::BuildContext* context) override;
  std::string toString() const override;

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
