/*
 * Builds a NativeMenu from JSON by recursive descent: ReadItems walks a list and ReadItem turns
 * each entry into a divider, a submenu or a command, calling ReadItems again for a submenu. Errors
 * travel up as JSON exceptions until ParseNativeMenu turns them into one exception type.
 */
#include "host/core/native_menu_json.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "host/core/request_members.h"

namespace gui {

using nlohmann::json;

namespace {

const json& RequiredArray(const json& object, const char* key) {
  const json& member = object.at(key);
  if (!member.is_array()) {
    // Thrown as the library's own exception type so that the catch in ParseNativeMenu covers it,
    // as it does a missing key from at().
    throw json::type_error::create(302, std::string("type must be array, but is ") + member.type_name(),
                                   &member);
  }
  return member;
}

std::int32_t Int32Or(const json& item, const char* key) {
  const std::int64_t value = IntegerOr(item, key, 0);
  // Checked before narrowing: 2147483648 is refused here instead of turning into a different
  // number in the cast.
  if (value < INT32_MIN || value > INT32_MAX) {
    throw json::out_of_range::create(406, std::string(key) + " does not fit 32 bits", &item);
  }
  return static_cast<std::int32_t>(value);
}

// Far deeper than any menu a person can walk; a deeper one would run the
// reading (and the building of the menu) out of stack.
constexpr int kMaxSubmenuDepth = 32;

// Declared ahead because ReadItem and ReadItems call each other.
NativeMenuItem ReadItem(const json& item, int depth);

std::vector<NativeMenuItem> ReadItems(const json& menu, int depth) {
  std::vector<NativeMenuItem> items;
  for (const json& item : RequiredArray(menu, "items")) items.push_back(ReadItem(item, depth));
  return items;
}

NativeMenuItem ReadItem(const json& item, int depth) {
  // Tested first, so a divider's other members, even a "submenu", are ignored.
  if (BoolOr(item, "isDivider", false)) return {.kind = NativeMenuItem::Kind::divider};
  if (const auto submenu = item.find("submenu"); submenu != item.end()) {
    // Entries of the menu itself have depth 0, so 32 submenus may nest below one another and a
    // 33rd is refused before its items are read.
    if (depth >= kMaxSubmenuDepth) throw json::out_of_range::create(406, "submenus nested too deep", &item);
    return {.kind = NativeMenuItem::Kind::submenu,
            .label = RequiredString(*submenu, "label"),
            .items = ReadItems(*submenu, depth + 1)};
  }
  return {.label = RequiredString(item, "label"),
          .labelFontName = StringOr(item, "labelFontName"),
          .intent = StringOr(item, "intent"),
          .enabled = BoolOr(item, "enabled", true),
          .checked = BoolOr(item, "checked", false),
          .keyEquivalent = StringOr(item, "keyEquivalent"),
          .specialKey = Int32Or(item, "specialKey"),
          .keyModifiers = Int32Or(item, "keyModifiers")};
}

}  // namespace

NativeMenu ParseNativeMenu(const json& menu) {
  try {
    return {.id = RequiredString(menu, "strId"),
            .label = RequiredString(menu, "label"),
            .isContextMenu = BoolOr(menu, "isContextMenu", false),
            .rightToLeft = BoolOr(menu, "rightToLeft", false),
            .items = ReadItems(menu, 0)};
  } catch (const json::exception& error) {
    throw std::invalid_argument(std::string("malformed menu: ") + error.what());
  }
}

}  // namespace gui
