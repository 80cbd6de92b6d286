#pragma once

#include "window_actions/intent_dispatch.h"

namespace folivra {

// The action maps of the running screen tree: the toolkit's Actions widgets,
// searched from the element with the primary focus of the widgets binding.
class WidgetActionLookup : public ActionLookup {
 public:
  ui::BuildContext* primaryFocusContext() override;
  Action* nearestAction(ui::BuildContext* context, const ui::Intent& intent) override;
};

}  // namespace folivra
