// The JSON of native menus as the host reads it: the three forms of items,
// the key fields of commands, and finding the chosen intent again.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "native_menu_data.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// Each call builds a new default-constructed intent behind a pointer to const. Two intents of one
// class therefore still differ by address, which the search test below relies on.
template <class I>
IntentPtr make() {
  return std::make_shared<const I>();
}

// Wraps the item in a menu with an empty id, packs that and takes the first entry, so a case
// compares the item alone and not the fields of the menu around it.
json packedItem(NativeMenuItemData item) { return NativeMenuData("", {std::move(item)}).packMenu(true)["items"][0]; }

// Each case compares the whole JSON of one item, so a field that should be absent fails it as
// surely as a wrong value. Defaults leave no trace: "enabled" appears only when false and
// "checked" only when true. A divider drops even a label and an intent that were set.
TEST(NativeMenuDataTest, CommandsOfTheApplicationMenuPackWithTheirKeys) {
  struct Case {
    NativeMenuItemData item;
    const char* packed;
  };
  const Case cases[] = {
      {{.label = "Save", .intent = make<DocumentSaveIntent>()},
       R"({"label": "Save", "intent": "DocumentSaveIntent", "keyEquivalent": "s", "keyModifiers": 8})"},
      {{.label = "Next Page", .intent = make<PageNextIntent>()},
       R"({"label": "Next Page", "intent": "PageNextIntent", "specialKey": 25, "keyModifiers": 0})"},
      {{.label = "Batch Compress...", .intent = make<ToolBatchCompressIntent>()},
       R"({"label": "Batch Compress...", "intent": "ToolBatchCompressIntent", "keyEquivalent": "c",
           "keyModifiers": 10})"},
      {{.label = "Print...", .intent = make<PrintIntent>(), .enabled = false},
       R"({"label": "Print...", "intent": "PrintIntent", "enabled": false, "keyEquivalent": "p",
           "keyModifiers": 8})"},
      // Keys bound to a later command as well carry nothing.
      {{.label = "Save As...", .intent = make<DocumentSaveAsIntent>()},
       R"({"label": "Save As...", "intent": "DocumentSaveAsIntent"})"},
      {{.label = "Zoom In", .intent = make<ViewZoomInIntent>()},
       R"({"label": "Zoom In", "intent": "ViewZoomInIntent", "keyEquivalent": "numpad add", "keyModifiers": 8})"},
      {{.label = "About", .intent = make<AboutIntent>(), .checked = true},
       R"({"label": "About", "intent": "AboutIntent", "checked": true})"},
      {{.label = "Nothing"}, R"({"label": "Nothing"})"},
      {{.label = "Serif", .labelFontName = "Serif", .intentName = "Serif", .checked = true},
       R"({"label": "Serif", "labelFontName": "Serif", "intent": "Serif", "checked": true})"},
      // The plain name goes in place of the class name; the keys stay the command's.
      {{.label = "Save", .intent = make<DocumentSaveIntent>(), .intentName = "Other"},
       R"({"label": "Save", "intent": "Other", "keyEquivalent": "s", "keyModifiers": 8})"},
      {NativeMenuItemData::separator, R"({"isDivider": true})"},
      {{.isDivider = true, .label = "ignored", .intent = make<DocumentSaveIntent>()}, R"({"isDivider": true})"},
  };
  // Both sides are JSON values, so neither the order of the keys nor the line breaks inside the
  // raw strings matter.
  for (const Case& c : cases) EXPECT_EQ(packedItem(c.item), json::parse(c.packed)) << c.packed;
}

// With a submenu set, the item packs to "submenu" alone: its own label, intent and disabled state
// are all dropped. The label "File" is derived from the id "file", and an empty id gives an empty
// label. The true passed to packMenu marks the outer menu only, as the nested one packs
// isContextMenu as false.
TEST(NativeMenuDataTest, SubmenusAreLabelledByTheirOwnId) {
  auto file = std::make_shared<const NativeMenuData>(
      "file", std::vector<NativeMenuItemData>{{.label = "New Tab", .intent = make<TabNewIntent>()}});
  const json menu = NativeMenuData("", {{.label = "ignored", .intent = make<PrintIntent>(), .enabled = false,
                                         .submenu = file}})
                        .packMenu(true);
  EXPECT_EQ(menu, json::parse(R"({"strId": "", "label": "", "isContextMenu": true, "items": [
    {"submenu": {"strId": "file", "label": "File", "isContextMenu": false, "items": [
      {"label": "New Tab", "intent": "TabNewIntent", "keyEquivalent": "t", "keyModifiers": 8}]}}]})"));
}

TEST(NativeMenuDataTest, KeyFieldsNameTheKeyAndSumTheModifiers) {
  struct Case {
    ui::SingleActivator keys;
    const char* packed;
  };
  // The modifiers are a sum of shift 2, alt 4 and control 8: control with shift gives 10, all
  // three give 14, none gives 0. A key goes either into keyEquivalent as text or into specialKey
  // as a number, never into both.
  const Case cases[] = {
      {Key::keyS, R"({"keyEquivalent": "s", "keyModifiers": 0})"},
      {{Key::equal, {.control = true}}, R"({"keyEquivalent": "=", "keyModifiers": 8})"},
      {{Key::numpadAdd, {.control = true, .shift = true}}, R"({"keyEquivalent": "numpad add", "keyModifiers": 10})"},
      {{Key::escape, {.alt = true}}, R"({"keyEquivalent": "escape", "keyModifiers": 4})"},
      {{Key::keyT, {.control = true, .shift = true, .alt = true}}, R"({"keyEquivalent": "t", "keyModifiers": 14})"},
      {{Key::f1, {.control = true, .alt = true}}, R"({"specialKey": 1, "keyModifiers": 12})"},
      {Key::f12, R"({"specialKey": 12, "keyModifiers": 0})"},
      {Key::backspace, R"({"specialKey": 13, "keyModifiers": 0})"},
      {Key::deleteKey, R"({"specialKey": 14, "keyModifiers": 0})"},
      {Key::arrowRight, R"({"specialKey": 18, "keyModifiers": 0})"},
      {Key::insert, R"({"specialKey": 19, "keyModifiers": 0})"},
      {Key::home, R"({"specialKey": 21, "keyModifiers": 0})"},
      {Key::end, R"({"specialKey": 23, "keyModifiers": 0})"},
      {{Key::pageUp, {.shift = true}}, R"({"specialKey": 24, "keyModifiers": 2})"},
  };
  for (const Case& c : cases) {
    // packShortcut adds its fields to the object it is handed, so each case starts from an empty
    // one. A specialKey left over from an earlier case would spoil the comparison.
    json item = json::object();
    packShortcut(c.keys, item);
    EXPECT_EQ(item, json::parse(c.packed)) << c.packed;
  }
  // Every code from 1 to 25 but the two left unassigned names one key.
  std::vector<int> codes;
  for (const auto& [key, code] : shortcutSpecialKeyValues()) codes.push_back(code);
  // Sorting makes the check independent of the table's own order. Comparing whole lists then
  // catches a missing code as well as one given to two keys: 25 codes less 2 leave exactly 23
  // entries.
  std::ranges::sort(codes);
  std::vector<int> expected;
  for (int code = 1; code <= 25; ++code) {
    if (code != 20 && code != 22) expected.push_back(code);
  }
  EXPECT_EQ(codes, expected);
}

TEST(NativeMenuDataTest, FindIntentSearchesDepthFirstAndTheFirstWins) {
  // Two separate objects of the same class, so comparing pointers shows which of them the search
  // found.
  IntentPtr inFile = make<CompressIntent>();
  IntentPtr inTools = make<CompressIntent>();
  IntentPtr prefs = make<PrefsIntent>();
  auto file = std::make_shared<const NativeMenuData>(
      "file", std::vector<NativeMenuItemData>{{.label = "Reduce", .intent = inFile}});
  // The submenu stands before "Compress", so a search that tried the top level first would wrongly
  // return inTools.
  const NativeMenuData menu("", {
                                    {.label = "Plain", .intentName = "PrefsIntent"},
                                    {.submenu = file},
                                    {.label = "Compress", .intent = inTools},
                                    {.label = "Prefs", .intent = prefs},
                                });
  EXPECT_EQ(menu.findIntent("CompressIntent"), inFile);
  // The first item carries this very name but holds no intent, so the search must pass over it and
  // go on to the last item.
  EXPECT_EQ(menu.findIntent("PrefsIntent"), prefs) << "a plain name is no intent";
  EXPECT_EQ(menu.findIntent("Plain"), nullptr);
  // The submenu item has neither an intent nor a name, and an empty search text must not match it.
  EXPECT_EQ(menu.findIntent(""), nullptr);
}

}  // namespace
}  // namespace folivra
