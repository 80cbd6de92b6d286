#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/widgets/intents.h"

// What the window object needs of the application's commands: intents, the
// actions that run them, and the menus that offer them. The window frame
// implements these.

namespace ui {
class BuildContext;
}

namespace folivra {

// One of the application's commands, named after its class ("PrefsIntent").
// Intents are immutable; the toolkit's action maps find them by exact class.
class Intent : public ui::Intent {
 public:
  // The class name: how hosts and menus name the intent.
  virtual std::string typeName() const = 0;
  // The short description that logs and the host see.
  std::string toString() const override { return typeName(); }
};
using IntentPtr = std::shared_ptr<const Intent>;

// Actions of a menu's own, by intent type name.
using IntentActions = std::map<std::string, std::function<void(const IntentPtr&)>, std::less<>>;

// A menu to show as a native popup menu.
class NativeMenu {
 public:
  virtual ~NativeMenu() = default;
  // The menu's JSON object for the host.
  virtual nlohmann::json packMenu(bool isContextMenu) const = 0;
  // The intent of the item, anywhere in the menu tree, whose intent type has
  // that name; null when none.
  virtual IntentPtr findIntent(std::string_view name) const = 0;
};

// Intent resolution and dispatch.
class WindowCommands {
 public:
  virtual ~WindowCommands() = default;
  // The intent a host names by its class name, made from `params`; null for
  // names it does not know.
  virtual IntentPtr resolveIntent(const std::string& name, const nlohmann::json& params) = 0;
  // Whether an enabled action handles the intent at the focused element.
  virtual bool hasEnabledAction(const Intent& intent) = 0;
  // Runs the intent's action, searching from `context`, or from the focused
  // element when null.
  virtual void dispatch(const IntentPtr& intent, ui::BuildContext* context) = 0;
};

}  // namespace folivra
