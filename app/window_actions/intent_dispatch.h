#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "window_actions/intent_actions.h"
#include "window_commands.h"

namespace folivra {

// The action maps of the screen tree, as dispatch walks them.
class ActionLookup {
 public:
  virtual ~ActionLookup() = default;
  // The context of the element with the primary keyboard focus; null when
  // nothing has it.
  virtual ui::BuildContext* primaryFocusContext() = 0;
  // The action of the nearest map at or above `context` (never null) that has an entry
  // for the intent's exact class, enabled or not; null when none has.
  virtual Action* nearestAction(ui::BuildContext* context, const ui::Intent& intent) = 0;
};

// Finds and runs the action of an intent: from a given screen element, or
// from the focused one, up to the root; the nearest map that names the
// intent's class decides. From the focus, a standard editing command goes to
// the text-editing intent first when the focused element handles it, as its
// key does; from anywhere, one that nothing handles becomes that intent for a
// text field. Keeps no state of its own.
class IntentDispatcher : public WindowCommands {
 public:
  // `traceEvent` records a breadcrumb for each intent that runs.
  IntentDispatcher(std::shared_ptr<ActionLookup> lookup, std::function<void(const std::string&)> traceEvent = {});

  // The enabled action for the intent; null when there is none, or when the
  // nearest one is disabled (maps further up are not asked).
  Action* findAction(const ui::Intent& intent, ui::BuildContext* context) const;

  // Returns at once; an action that waits goes on by itself.
  void dispatch(const IntentPtr& intent, ui::BuildContext* context) override;
  IntentPtr resolveIntent(const std::string& name, const nlohmann::json& params) override;
  bool hasEnabledAction(const Intent& intent) override;

 private:
  std::shared_ptr<ActionLookup> lookup_;
  std::function<void(const std::string&)> traceEvent_;
};

// The text-editing intent that stands for a standard editing command
// (select all, undo, redo, paste, copy, cut); null for any other.
ui::IntentRef transformToTextIntent(const ui::Intent& intent);

// The intent that the host names by its class name, made from the keys of
// its message; null for names it may not send.
IntentPtr resolveIntentWithType(const std::string& name, const nlohmann::json& params);

// A trace name: "_" before each capital that follows a lower-case letter or
// a digit, then all in lower case ("ViewZoom100Intent" gives
// "view_zoom100_intent").
std::string snakeCase(std::string_view text);

}  // namespace folivra
