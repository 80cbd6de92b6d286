#include "trace/file_redaction.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"

namespace folivra {

namespace {

// "https:", "file:", "mailto:": a letter, then letters, digits, "+", "-" or ".".
bool startsWithScheme(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool namesPathOrURL(std::string_view text) {
  if (text.starts_with('~')) return true;
  // Absolute and relative paths, Windows paths, and URLs of every scheme.
  return text.find_first_of("/\\") != std::string_view::npos || startsWithScheme(text);
}

void redactFileNames(nlohmann::json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (namesPathOrURL(text)) value = redactPath(text);
  } else if (value.is_structured()) {
    for (auto& item : value) redactFileNames(item);
  }
}

void redactFileNames(TraceParams& params) {
  for (auto& [key, value] : params) {
    if (value && namesPathOrURL(*value)) value = redactPath(*value);
  }
}

}  // namespace folivra
