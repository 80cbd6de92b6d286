/*
 * Looks up and runs the action bound to an intent, and moves the primary focus for the focus
 * actions. The lookup climbs from the dispatching context and stops at the first map holding the
 * intent's exact class, even if that action is disabled. OverridableAction repeats the climb from
 * its owner, so a binding above replaces its own callback.
 */
#include "ui/widgets/actions.h"

namespace ui {

namespace {
FocusNode* primaryFocus() {
  FocusManager* manager = FocusManager::instance();
  return manager ? manager->primaryFocus() : nullptr;
}
}  // namespace

void NextFocusAction::invoke(const Intent&, BuildContext*) {
  if (FocusNode* node = primaryFocus()) node->nextFocus();
}

void PreviousFocusAction::invoke(const Intent&, BuildContext*) {
  if (FocusNode* node = primaryFocus()) node->previousFocus();
}

void DirectionalFocusAction::invoke(const Intent& intent, BuildContext*) {
  if (FocusNode* node = primaryFocus()) node->focusInDirection(static_cast<const DirectionalFocusIntent&>(intent).direction);
}

Action* Actions::maybeFind(const BuildContext& context, const Intent& intent) {
  std::type_index type(typeid(intent));
  Action* found = nullptr;
  // Returns true to keep climbing and false once a match is stored, as visitAncestorElements
  // expects.
  auto look = [&](const Widget& widget) {
    auto* actions = dynamic_cast<const Actions*>(&widget);
    if (!actions) return true;
    auto it = actions->actions.find(type);
    if (it == actions->actions.end()) return true;
    found = it->second.get();
    return false;
  };
  if (look(context.widget())) context.visitAncestorElements([&](Element& e) { return look(e.widget()); });
  return found;
}

bool Actions::invoke(BuildContext& context, const Intent& intent) {
  Action* action = maybeFind(context, intent);
  if (!action || !action->isEnabled(intent)) return false;
  action->invoke(intent, &context);
  return true;
}

bool OverridableAction::isEnabled(const Intent& intent) const {
  Action* outer = overriding(intent);
  return outer ? outer->isEnabled(intent) : owner_.mounted();
}

void OverridableAction::invoke(const Intent& intent, BuildContext* context) {
  if (Action* outer = overriding(intent)) return outer->invoke(intent, context);
  run_(intent);
}

Action* OverridableAction::overriding(const Intent& intent) const {
  // Starting at the owner skips the map holding this action, provided the owner builds that map
  // below itself; finding itself would recurse without end.
  return owner_.mounted() ? Actions::maybeFind(owner_.context(), intent) : nullptr;
}

}  // namespace ui
