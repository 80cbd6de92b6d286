#include "native_menu_data.h"

#include <nlohmann/json.hpp>

#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {

namespace {

nlohmann::json packItem(const NativeMenuItemData& item) {
  if (item.isDivider) return {{"isDivider", true}};
  nlohmann::json packed{{"label", item.label}};
  if (item.intent) packed["intent"] = item.intent->typeName();
  if (!item.enabled) packed["enabled"] = false;
  if (item.checked) packed["checked"] = true;
  return packed;
}

}  // namespace

NativeMenuData::NativeMenuData(std::string id, std::vector<NativeMenuItemData> items)
    : id_(std::move(id)), items_(std::move(items)) {}

nlohmann::json NativeMenuData::packMenu(bool isContextMenu) const {
  nlohmann::json items = nlohmann::json::array();
  for (const NativeMenuItemData& item : items_) items.push_back(packItem(item));
  // A context menu's id is empty: its label is empty, and the lookup warns each time.
  std::string label(currentAppLocalizations()->getString(id_));
  return {{"strId", id_}, {"label", label}, {"items", std::move(items)}, {"isContextMenu", isContextMenu}};
}

IntentPtr NativeMenuData::findIntent(std::string_view name) const {
  for (const NativeMenuItemData& item : items_) {
    if (item.intent && item.intent->typeName() == name) return item.intent;
  }
  return nullptr;
}

}  // namespace folivra
