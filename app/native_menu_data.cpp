/*
 * Turns a menu tree into the JSON its host draws, and the host's answer back into an intent.
 * packMenu and packItem call each other, one submenu level at a time, so the JSON has the shape of
 * the tree; labels and shortcuts are looked up during packing. The host answers with an intent
 * name, which findIntent seeks among the same items, so ask the menu that was packed.
 */
#include "native_menu_data.h"

#include <algorithm>
#include <cctype>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "actions/application_shortcuts.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"

namespace folivra {

namespace {

using Key = ui::LogicalKeyboardKey;

// The tests run in order of precedence: a divider hides everything else set on the item, and a
// submenu hides the label, intent, enabled and checked fields, none of which reach the host for
// it.
nlohmann::json packItem(const NativeMenuItemData& item) {
  if (item.isDivider) return {{"isDivider", true}};
  if (item.submenu) return {{"submenu", item.submenu->packMenu(false)}};
  nlohmann::json packed{{"label", item.label}};
  if (item.labelFontName) packed["labelFontName"] = *item.labelFontName;
  if (item.intentName) {
    packed["intent"] = *item.intentName;
  } else if (item.intent) {
    packed["intent"] = item.intent->typeName();
  }
  // Only departures from the defaults are written, so a plain enabled, unchecked item carries
  // neither field.
  if (!item.enabled) packed["enabled"] = false;
  if (item.checked) packed["checked"] = true;
  // typeid on the reference gives the object's own class, so shortcuts belong to intent classes:
  // two items with differently filled intents of one class show the same keys. Items with only an
  // intentName get none.
  if (item.intent) {
    const Intent& intent = *item.intent;
    if (auto keys = getApplicationShortcut(std::type_index(typeid(intent)))) packShortcut(*keys, packed);
  }
  return packed;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // Each byte is taken as unsigned char because tolower is undefined for negative values, which
  // the bytes of non-ASCII text would be where char is signed.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return lower;
}

}  // namespace

const NativeMenuItemData NativeMenuItemData::separator{.isDivider = true};

NativeMenuData::NativeMenuData(std::string id, std::vector<NativeMenuItemData> items)
    : id_(std::move(id)), items_(std::move(items)) {}

nlohmann::json NativeMenuData::packMenu(bool isContextMenu) const {
  // Made an array explicitly, so that a menu without items packs as [] and not as null.
  nlohmann::json items = nlohmann::json::array();
  for (const NativeMenuItemData& item : items_) items.push_back(packItem(item));
  // The app and context menus have no id and so no label: no lookup.
  std::string label = id_.empty() ? std::string() : std::string(currentAppLocalizations()->getString(id_));
  return {{"strId", id_}, {"label", label}, {"items", std::move(items)}, {"isContextMenu", isContextMenu}};
}

// An item is tested before its own submenu, and a submenu is searched even when the item holding
// it is disabled. Null means that nothing matched, so callers must test the result.
IntentPtr NativeMenuData::findIntent(std::string_view name) const {
  for (const NativeMenuItemData& item : items_) {
    // A disabled item is never the choice, though an enabled one of the
    // same intent type may follow it.
    if (item.intent && item.enabled && item.intent->typeName() == name) return item.intent;
    if (item.submenu) {
      if (IntentPtr found = item.submenu->findIntent(name)) return found;
    }
  }
  return nullptr;
}

// Writes one of the two key fields, never both. Control+Shift with a key labelled S gives
// keyEquivalent "s" and keyModifiers 2 + 8 = 10; Control+F4 gives specialKey 4 and keyModifiers 8.
void packShortcut(const ui::SingleActivator& keys, nlohmann::json& item) {
  const auto& special = shortcutSpecialKeyValues();
  if (auto code = special.find(keys.trigger); code != special.end()) {
    item["specialKey"] = code->second;
  } else {
    item["keyEquivalent"] = lowerCase(keys.trigger.keyLabel());
  }
  // The key sets of this application never hold Meta (1).
  item["keyModifiers"] = (keys.shift ? 2 : 0) + (keys.alt ? 4 : 0) + (keys.control ? 8 : 0);
}

// The table is built at the first call and lives until the program ends, so the reference may be
// kept. Its numbers go to the host unchanged: one altered here must be altered there too.
const std::map<ui::LogicalKeyboardKey, int>& shortcutSpecialKeyValues() {
  static const std::map<ui::LogicalKeyboardKey, int> codes{
      {Key::f1, 1},           {Key::f2, 2},         {Key::f3, 3},          {Key::f4, 4},
      {Key::f5, 5},           {Key::f6, 6},         {Key::f7, 7},          {Key::f8, 8},
      {Key::f9, 9},           {Key::f10, 10},       {Key::f11, 11},        {Key::f12, 12},
      {Key::backspace, 13},   {Key::deleteKey, 14}, {Key::arrowUp, 15},    {Key::arrowDown, 16},
      {Key::arrowLeft, 17},   {Key::arrowRight, 18}, {Key::insert, 19},    {Key::home, 21},
      {Key::end, 23},         {Key::pageUp, 24},    {Key::pageDown, 25},
  };
  return codes;
}

}  // namespace folivra
