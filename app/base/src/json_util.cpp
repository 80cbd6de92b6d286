#include "base/src/json_util.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "base/src/message_text.h"
#include "base/src/stack_trace.h"
#include "base/src/text_util.h"

namespace folivra {
namespace {

using nlohmann::json;

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

const json* findMember(const json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

// The writer would put null in place of a NaN or an infinity, and the
// receiver would take that for a value left out.
void refuseNonFiniteNumbers(const json& value) {
  if (value.is_structured()) {
    for (const json& item : value) refuseNonFiniteNumbers(item);
  } else if (value.is_number_float() && !std::isfinite(value.get<double>())) {
    throw json::type_error::create(320, "number cannot be written as JSON: " + formatNumber(value.get<double>()),
                                   &value);
  }
}

// Counts brackets outside strings; a text too broken to count is left to the parser.
void refuseDeepNesting(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) {
        throw GenericError("JSON text nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
}

}  // namespace

std::string jsonEncode(const json& value) {
  try {
    refuseNonFiniteNumbers(value);
    return value.dump();
  } catch (const json::exception&) {
    Logger::warn("value: " + plainText(value));
    throw;
  }
}

json parseJson(std::string_view text) {
  refuseDeepNesting(text);
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    // The parser's text ends with the token it read last, which may be part
    // of a password; the reports that carry this error go to the log.
    const std::string what = error.what();
    throw GenericError(what.substr(0, what.find("; last read:")));
  }
}

std::optional<json> jsonDecode(std::string_view text) {
  if (isBlank(text)) return std::nullopt;
  try {
    return parseJson(text);
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return std::nullopt;
  }
}

json jsonDecodeObject(std::string_view text) {
  try {
    json value = parseJson(text);
    if (value.is_object()) return value;
    throw GenericError("JSON text is not an object: " + std::string(value.type_name()));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return json::object();
  }
}

std::optional<double> jsonDouble(const json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

template <>
double jsonGet(const json& map, std::string_view key, double defaultValue) {
  const json* value = findMember(map, key);
  return value ? jsonDouble(*value).value_or(defaultValue) : defaultValue;
}

template <>
std::int64_t jsonGet(const json& map, std::string_view key, std::int64_t defaultValue) {
  const json* value = findMember(map, key);
  if (!value) return defaultValue;
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= INT64_MAX) {
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  return defaultValue;
}

template <>
bool jsonGet(const json& map, std::string_view key, bool defaultValue) {
  const json* value = findMember(map, key);
  return value && value->is_boolean() ? value->get<bool>() : defaultValue;
}

template <>
std::string jsonGet(const json& map, std::string_view key, std::string defaultValue) {
  const json* value = findMember(map, key);
  return value && value->is_string() ? value->get<std::string>() : defaultValue;
}

// Saved states come from files, so a list with a non-number in it gives the
// default rather than an error.
template <>
ui::Offset jsonGet(const json& map, std::string_view key, ui::Offset defaultValue) {
  const json* value = findMember(map, key);
  if (!value || !value->is_array() || value->size() != 2) return defaultValue;
  auto x = jsonDouble((*value)[0]);
  auto y = jsonDouble((*value)[1]);
  if (!x || !y) return defaultValue;
  return {*x, *y};
}

}  // namespace folivra
