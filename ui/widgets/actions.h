#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "ui/widgets/framework.h"
#include "ui/widgets/intents.h"

namespace ui {

// Carries out one kind of intent.
class Action {
 public:
  virtual ~Action() = default;
  // Asked at every dispatch; a disabled action is not run.
  virtual bool isEnabled(const Intent& intent) const {
    (void)intent;
    return true;
  }
  // Whether a key that triggered this action is consumed; a key that is not
  // goes back to the platform, though no other handler sees it.
  virtual bool consumesKey(const Intent& intent) const {
    (void)intent;
    return true;
  }
  // `context` is where the dispatch started (null when nowhere).
  virtual void invoke(const Intent& intent, BuildContext* context) = 0;
};

// Always enabled; calls back with the intent.
template <class I>
class CallbackAction : public Action {
 public:
  explicit CallbackAction(std::function<void(const I&)> onInvoke) : onInvoke_(std::move(onInvoke)) {}
  void invoke(const Intent& intent, BuildContext*) override {
    if (onInvoke_) onInvoke_(static_cast<const I&>(intent));
  }

 private:
  std::function<void(const I&)> onInvoke_;
};

// Does nothing; with `consumesKey` false the key stops here unconsumed.
class DoNothingAction : public Action {
 public:
  explicit DoNothingAction(bool consumesKey = true) : consumesKey_(consumesKey) {}
  bool consumesKey(const Intent&) const override { return consumesKey_; }
  void invoke(const Intent&, BuildContext*) override {}

 private:
  bool consumesKey_;
};

// Moves the primary focus: next, previous, or in a direction.
class NextFocusAction : public Action {
 public:
  void invoke(const Intent& intent, BuildContext* context) override;
};
class PreviousFocusAction : public Action {
 public:
  void invoke(const Intent& intent, BuildContext* context) override;
};
class DirectionalFocusAction : public Action {
 public:
  void invoke(const Intent& intent, BuildContext* context) override;
};

// Intent classes to actions; looked up by the intent's exact class.
using ActionMap = std::unordered_map<std::type_index, std::shared_ptr<Action>>;

// An entry of an ActionMap: bindAction<ActivateIntent>(action).
template <class I>
std::pair<const std::type_index, std::shared_ptr<Action>> bindAction(std::shared_ptr<Action> action) {
  return {std::type_index(typeid(I)), std::move(action)};
}
// An entry that calls back: onIntent<ActivateIntent>([](const ActivateIntent&) { ... }).
template <class I>
std::pair<const std::type_index, std::shared_ptr<Action>> onIntent(std::function<void(const I&)> callback) {
  return bindAction<I>(std::make_shared<CallbackAction<I>>(std::move(callback)));
}

// The actions of a subtree. An intent dispatched from below is handled by
// the nearest Actions above that maps its exact class; that one decides,
// enabled or not.
class Actions : public InheritedWidget {
 public:
  struct Args {
    Key key;
    ActionMap actions;
    WidgetRef child;
  };
  explicit Actions(Args args) : InheritedWidget(std::move(args.key), std::move(args.child)), actions(std::move(args.actions)) {}
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const Actions&>(oldWidget).actions != actions;
  }

  // The action the nearest map above `context` has for the intent's class,
  // enabled or not; null when no map has one.
  static Action* maybeFind(const BuildContext& context, const Intent& intent);
  // Runs that action when it is enabled; false when there is none or it is
  // disabled.
  static bool invoke(BuildContext& context, const Intent& intent);

  ActionMap actions;
};

// Carries out an intent for a control (the state `owner`), unless a map
// above the control binds the same intent: then that action decides. How a
// control offers a default that the screen around it may take over.
class OverridableAction : public Action {
 public:
  OverridableAction(const StateBase& owner, std::function<void(const Intent&)> run)
      : owner_(owner), run_(std::move(run)) {}
  bool isEnabled(const Intent& intent) const override;
  void invoke(const Intent& intent, BuildContext* context) override;

 private:
  Action* overriding(const Intent& intent) const;
  const StateBase& owner_;
  std::function<void(const Intent&)> run_;
};

// An entry of an ActionMap that `owner` carries out unless overridden:
// overridableAction<UndoTextIntent>(*this, [this](const UndoTextIntent&) { undo(); }).
template <class I, class F>
std::pair<const std::type_index, std::shared_ptr<Action>> overridableAction(const StateBase& owner, F run) {
  return bindAction<I>(std::make_shared<OverridableAction>(
      owner, [run = std::move(run)](const Intent& intent) { run(static_cast<const I&>(intent)); }));
}

}  // namespace ui
