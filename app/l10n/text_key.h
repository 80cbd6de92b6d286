#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folivra {

// One user-interface text. The order is the key-map order.
enum class TextKey : std::uint16_t {
#define FOLIVRA_TEXT_KEY(member, key) member,
#include "l10n/text_keys.inc"
};

inline constexpr std::size_t kTextKeyCount = 0
#define FOLIVRA_TEXT_KEY(member, key) +1
#include "l10n/text_keys.inc"
    ;

// Every key, in key-map order.
const std::array<TextKey, kTextKeyCount>& allTextKeys();

// The key's name as stored data names it ("delete", "zoomIn").
std::string_view textKeyName(TextKey key);

// The key of that exact (case-sensitive) name, if there is one.
std::optional<TextKey> findTextKey(std::string_view name);

}  // namespace folivra
