#include "base/src/json_util.h"

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "base/src/stack_trace.h"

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

}  // namespace

std::string jsonEncode(const json& value) {
  try {
    return value.dump();
  } catch (const json::exception&) {
    Logger::warn("value: " + value.dump(-1, ' ', false, json::error_handler_t::replace));
    throw;
  }
}

std::optional<json> jsonDecode(std::string_view text) {
  if (isBlank(text)) return std::nullopt;
  try {
    return json::parse(text);
  } catch (const json::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return std::nullopt;
  }
}

json jsonDecodeObject(std::string_view text) {
  try {
    json value = json::parse(text);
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
