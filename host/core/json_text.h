#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace gui {

// The compact text of a message to the application: no blanks, members in
// ascending byte order of their keys, characters outside ASCII as they are,
// and invalid UTF-8 replaced by U+FFFD.
std::string CompactText(const nlohmann::json& value);

// How deeply arrays and objects may nest in JSON read from a file. Copying,
// comparing and writing a value recurse once per level, so a deeper file
// would end the program on every start; the host's own files nest a few
// levels only.
inline constexpr int kMaxFileJsonDepth = 128;

// One JSON text read from a file: the discarded value when it does not
// parse, or nests deeper than kMaxFileJsonDepth.
nlohmann::json ParseFileJson(std::string_view text);

}  // namespace gui
