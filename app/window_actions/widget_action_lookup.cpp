/*
 * Answers the dispatcher's two questions from the toolkit's live widget state, passing on null
 * wherever a link is missing.
 */
#include "window_actions/widget_action_lookup.h"

#include "ui/widgets/actions.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/focus_manager.h"

namespace folivra {

ui::BuildContext* WidgetActionLookup::primaryFocusContext() {
  ui::WidgetsBinding* binding = ui::WidgetsBinding::instance();
  // Without a binding there is no focus manager to ask, so nothing counts as focused.
  ui::FocusNode* focused = binding ? binding->focusManager().primaryFocus() : nullptr;
  return focused ? focused->context() : nullptr;
}

Action* WidgetActionLookup::nearestAction(ui::BuildContext* context, const ui::Intent& intent) {
  return context ? ui::Actions::maybeFind(*context, intent) : nullptr;
}

}  // namespace folivra
