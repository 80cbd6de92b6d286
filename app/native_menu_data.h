#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "window_commands.h"

namespace folivra {

// One entry of a native menu: a separator, or a command with its text.
struct NativeMenuItemData {
  static NativeMenuItemData divider() { return {.isDivider = true}; }

  bool isDivider = false;
  // Already localised.
  std::string label;
  IntentPtr intent;
  bool enabled = true;
  bool checked = false;
};

// A menu the host shows natively; the host answers with the chosen item's
// intent name, which findIntent turns back into the item's intent.
class NativeMenuData : public NativeMenu {
 public:
  // `id` names the menu; empty for context menus, which have no title.
  NativeMenuData(std::string id, std::vector<NativeMenuItemData> items);

  const std::string& id() const { return id_; }
  const std::vector<NativeMenuItemData>& items() const { return items_; }

  nlohmann::json packMenu(bool isContextMenu) const override;
  IntentPtr findIntent(std::string_view name) const override;

 private:
  std::string id_;
  std::vector<NativeMenuItemData> items_;
};

}  // namespace folivra
