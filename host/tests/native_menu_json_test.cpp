/*
 * Checks how a menu's JSON becomes a NativeMenu: the key fields with their defaults, the refusal
 * of wrong types, and the limit on nesting. Items are written as JSON text and parsed by
 * nlohmann::json first, so the number types the menu parser meets are those a real JSON text would
 * give. A refused menu is reported as std::invalid_argument.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/core/native_menu_json.h"

namespace gui {
namespace {

using nlohmann::json;

// Wraps the item in a menu with no other entry and returns a copy of the parsed result; at()
// throws if the item was dropped.
NativeMenuItem OnlyItem(const char* item) {
  const NativeMenu menu =
      ParseNativeMenu(json{{"strId", ""}, {"label", ""}, {"items", json::array({json::parse(item)})}});
  return menu.items.at(0);
}

// The shortcut fields are carried as the application packed them.
TEST(NativeMenuJson, ReadsTheKeyFieldsWithTheirDefaults) {
  struct Case {
    const char* item;
    std::string keyEquivalent;
    std::int32_t specialKey;
    std::int32_t keyModifiers;
  };
  const Case cases[] = {
      {R"({"label": "Open"})", "", 0, 0},
      {R"({"label": "Save", "intent": "DocumentSaveIntent", "keyEquivalent": "s", "keyModifiers": 8})", "s", 0, 8},
      {R"({"label": "Next Page", "specialKey": 25, "keyModifiers": 0})", "", 25, 0},
      {R"({"label": "Zoom", "keyEquivalent": "numpad add", "keyModifiers": 10})", "numpad add", 0, 10},
      {R"({"label": "Wide", "specialKey": -2147483648, "keyModifiers": 2147483647})", "", INT32_MIN, INT32_MAX},
  };
  for (const Case& c : cases) {
    const NativeMenuItem item = OnlyItem(c.item);
    EXPECT_EQ(item.keyEquivalent, c.keyEquivalent) << c.item;
    EXPECT_EQ(item.specialKey, c.specialKey) << c.item;
    EXPECT_EQ(item.keyModifiers, c.keyModifiers) << c.item;
  }
}

TEST(NativeMenuJson, AKeyFieldOfTheWrongTypeIsAMalformedMenu) {
  // Numbers must be whole and fit 32 signed bits: 2147483648 is one past the largest, and
  // 18446744073709551615 would turn into -1 if it were merely cut to 32 bits.
  const char* malformed[] = {
      R"({"label": "Save", "specialKey": "25"})",
      R"({"label": "Save", "specialKey": 1.5})",
      R"({"label": "Save", "specialKey": 2147483648})",
      R"({"label": "Save", "keyModifiers": true})",
      R"({"label": "Save", "keyModifiers": null})",
      R"({"label": "Save", "keyEquivalent": 83})",
      R"({"label": "Save", "specialKey": 18446744073709551615})",
  };
  for (const char* item : malformed) {
    try {
      OnlyItem(item);
      // Reached only when the parser accepted the item; the loop then goes on with the other
      // cases.
      ADD_FAILURE() << item;
    } catch (const std::invalid_argument& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("malformed menu: ")) << error.what();
    }
  }
}

// A menu of submenus each holding the next, `depth` of them.
json NestedMenu(int depth) {
  std::string text;
  for (int level = 0; level < depth; ++level) text += R"({"strId": "", "label": "", "items": [{"submenu": )";
  text += R"({"strId": "", "label": "", "items": [{"label": "Inner", "intent": "InnerIntent"}]})";
  // Each round closes one level: the item that holds the submenu, the list of items and the menu
  // around it.
  for (int level = 0; level < depth; ++level) text += "}]}";
  return json::parse(text);
}

// Real menus go a few levels deep; a menu nested beyond reason is refused
// before it can exhaust the stack.
TEST(NativeMenuJson, SubmenusNestedBeyondReasonAreAMalformedMenu) {
  NativeMenu deep = ParseNativeMenu(NestedMenu(8));
  // Goes down by first items, through 8 submenus, to the plain entry at the bottom.
  const NativeMenuItem* item = &deep.items.at(0);
  while (item->kind == NativeMenuItem::Kind::submenu) item = &item->items.at(0);
  EXPECT_EQ(item->intent, "InnerIntent");

  EXPECT_THROW(ParseNativeMenu(NestedMenu(100000)), std::invalid_argument);
}

}  // namespace
}  // namespace gui
