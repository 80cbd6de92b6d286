#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "ui/painting/geometry.h"

namespace folivra {

// The JSON text of a value. A value that cannot be written (a text that is
// not UTF-8, a number that is NaN or infinite, which JSON has no form for) is
// logged with its passwords masked and its error thrown to the caller.
std::string jsonEncode(const nlohmann::json& value);

// Reading, copying, masking and writing a value recurse once per level of
// nesting, so texts nested deeper than this are refused when read.
inline constexpr int kMaxJsonDepth = 512;

// The parsed value of a JSON text; throws for a text that does not parse
// (an error that quotes none of the text) or nests deeper than
// kMaxJsonDepth. The readers below go through it.
nlohmann::json parseJson(std::string_view text);

// The parsed value; none for a blank text (silently) and for a text that
// does not parse (reported as an error).
std::optional<nlohmann::json> jsonDecode(std::string_view text);

// The parsed JSON object; an empty object, with an error report, for a text
// that does not parse or is not an object.
nlohmann::json jsonDecodeObject(std::string_view text);

// A JSON number (integer or floating point) as a double; none for anything else.
std::optional<double> jsonDouble(const nlohmann::json& value);

// `map[key]` when it holds a T, else `defaultValue`. Integers serve where a
// double is asked for, and a list of two numbers where a point is. Defined for
// double, std::int64_t, bool, std::string and ui::Offset.
template <class T>
T jsonGet(const nlohmann::json& map, std::string_view key, T defaultValue);
template <>
double jsonGet(const nlohmann::json& map, std::string_view key, double defaultValue);
template <>
std::int64_t jsonGet(const nlohmann::json& map, std::string_view key, std::int64_t defaultValue);
template <>
bool jsonGet(const nlohmann::json& map, std::string_view key, bool defaultValue);
template <>
std::string jsonGet(const nlohmann::json& map, std::string_view key, std::string defaultValue);
template <>
ui::Offset jsonGet(const nlohmann::json& map, std::string_view key, ui::Offset defaultValue);

}  // namespace folivra
