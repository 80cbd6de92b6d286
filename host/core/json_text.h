#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace gui {

// The compact text of a message to the application: no blanks, members in
// ascending byte order of their keys, characters outside ASCII as they are,
// and invalid UTF-8 replaced by U+FFFD.
std::string CompactText(const nlohmann::json& value);

}  // namespace gui
