#include "base/src/message_text.h"

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/text_util.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr std::string_view kMask = "********";
// The engine's "/Input" class of key and character messages.
constexpr int kKeyboardInputClass = 2;

bool isPasswordKey(std::string_view key) { return key == "password" || key == "newPassword"; }

// Messages whose "text" is a form field's text: the paste into a field and
// the replies of copy and cut out of one.
bool isFormTextMessage(std::string_view name) {
  return name == "/Form.Paste" || name == "RE:/Form.Copy" || name == "RE:/Form.Cut";
}

void maskInPlace(json& value) {
  if (value.is_array()) {
    for (auto& item : value) maskInPlace(item);
    return;
  }
  if (!value.is_object()) return;
  for (auto& [key, item] : value.items()) {
    if (isPasswordKey(key)) {
      item = kMask;
    } else {
      maskInPlace(item);
    }
  }
  // Keys and characters typed into a form field, which may hold a password.
  if (value.contains("_name") && value["_name"] == "/Input" && value.contains("inputClass") &&
      value["inputClass"] == kKeyboardInputClass) {
    for (const char* key : {"keyCode", "character"}) {
      if (value.contains(key)) value[key] = kMask;
    }
  }
  // Text pasted into a form field or copied or cut out of one, which may be
  // a password too.
  if (value.contains("_name") && value["_name"].is_string() &&
      isFormTextMessage(value["_name"].get_ref<const std::string&>()) && value.contains("text")) {
    value["text"] = kMask;
  }
  // The engine's connection parameters travel as JSON text inside the message.
  if (value.contains("_name") && value["_name"] == "/Connection.Create" && value.contains("params") &&
      value["params"].is_string()) {
    try {
      json params = parseJson(value["params"].get<std::string>());
      maskInPlace(params);
      value["params"] = params.dump(-1, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
      value["params"] = kMask;  // unreadable: it may hold a password
    }
  }
}

void appendPlainText(const json& value, std::string& text) {
  switch (value.type()) {
    case json::value_t::object: {
      text += '{';
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) text += ", ";
        first = false;
        text.append(key).append(": ");
        appendPlainText(item, text);
      }
      text += '}';
      return;
    }
    case json::value_t::array: {
      text += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) text += ", ";
        appendPlainText(value[i], text);
      }
      text += ']';
      return;
    }
    case json::value_t::string:
      text += value.get_ref<const std::string&>();
      return;
    case json::value_t::number_float:
      text += formatNumber(value.get<double>());
      return;
    default:
      text += value.dump();
  }
}

}  // namespace

json maskPasswords(const json& message) {
  json masked = message;
  maskInPlace(masked);
  return masked;
}

std::string maskedJsonText(const json& message) {
  return maskPasswords(message).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string plainText(const json& value) {
  std::string text;
  appendPlainText(maskPasswords(value), text);
  return text;
}

}  // namespace folivra
