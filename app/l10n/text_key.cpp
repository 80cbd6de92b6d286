/*
 * Converts between text keys and their names. The enum and the name table are expanded from one
 * list, so a key's numeric value is also its index in the table.
 */
#include "l10n/text_key.h"

#include <unordered_map>

namespace folivra {
namespace {

constexpr std::array<std::string_view, kTextKeyCount> kNames = {
#define FOLIVRA_TEXT_KEY(member, key) key,
#include "l10n/text_keys.inc"
};

std::array<TextKey, kTextKeyCount> makeAllKeys() {
  std::array<TextKey, kTextKeyCount> keys{};
  for (std::size_t i = 0; i < kTextKeyCount; ++i) keys[i] = static_cast<TextKey>(i);
  return keys;
}

}  // namespace

const std::array<TextKey, kTextKeyCount>& allTextKeys() {
  static const auto keys = makeAllKeys();
  return keys;
}

// A value outside the list makes at() throw std::out_of_range.
std::string_view textKeyName(TextKey key) { return kNames.at(static_cast<std::size_t>(key)); }

std::optional<TextKey> findTextKey(std::string_view name) {
  // Built at the first lookup by name: most runs read texts by getter only.
  static const auto byName = [] {
    std::unordered_map<std::string_view, TextKey> map;
    // The map's views point at string literals, and emplace keeps the first key if a name repeats.
    for (TextKey key : allTextKeys()) map.emplace(textKeyName(key), key);
    return map;
  }();
  auto found = byName.find(name);
  if (found == byName.end()) return std::nullopt;
  return found->second;
}

}  // namespace folivra
