#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/shortcuts.h"
#include "window_commands.h"

namespace folivra {

class NativeMenuData;

// One entry of a native menu: a separator, a submenu, or a command with its
// text.
struct NativeMenuItemData {
  // The one separator; nothing else of it is read.
  static const NativeMenuItemData separator;

  bool isDivider = false;
  // Already localised. Unused for a submenu, which is labelled by its own id.
  std::string label;
  // A font family a host may draw the label in.
  std::optional<std::string> labelFontName;
  IntentPtr intent;
  // Sent in place of the intent's class name: menus of plain choices (font
  // families) name their items this way and have no intent.
  std::optional<std::string> intentName;
  bool enabled = true;
  bool checked = false;
  std::shared_ptr<const NativeMenuData> submenu;
};

// A menu the host shows natively; the host answers with the chosen item's
// intent name, which findIntent turns back into the item's intent.
class NativeMenuData : public NativeMenu {
 public:
  // `id` names the menu and is the key of its label; empty for context
  // menus, which have no title.
  NativeMenuData(std::string id, std::vector<NativeMenuItemData> items);

  const std::string& id() const { return id_; }
  const std::vector<NativeMenuItemData>& items() const { return items_; }

  // Labels are looked up now, in the current language. Submenus always pack
  // as not being context menus.
  nlohmann::json packMenu(bool isContextMenu) const override;
  // Depth first, the first enabled item whose intent has that class name;
  // items named only by `intentName` never match.
  IntentPtr findIntent(std::string_view name) const override;

 private:
  std::string id_;
  std::vector<NativeMenuItemData> items_;
};

// Adds a command's key fields to its packed item: "specialKey" (a key of
// the table below) or "keyEquivalent" (the key's label in lower case), then
// "keyModifiers" (Meta 1, Shift 2, Alt 4, Control 8, summed).
void packShortcut(const ui::SingleActivator& keys, nlohmann::json& item);

// The host's codes of the keys that have no character: F1 to F12 are 1 to
// 12, then Backspace 13, Delete 14, the arrows 15 to 18, Insert 19, Home 21,
// End 23, Page Up 24 and Page Down 25 (20 and 22 are not used).
const std::map<ui::LogicalKeyboardKey, int>& shortcutSpecialKeyValues();

}  // namespace folivra
