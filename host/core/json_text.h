#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace gui {

// The compact text of a message to the application: no blanks, members in
// ascending byte order of their keys, characters outside ASCII as they are,
// and invalid UTF-8 replaced by U+FFFD.
std::string CompactText(const nlohmann::json& value);

// A JSON number for a pixel value: an integer when it is whole.
nlohmann::json PixelNumber(double value);

}  // namespace gui
