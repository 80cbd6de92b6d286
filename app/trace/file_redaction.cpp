#include "trace/file_redaction.h"

#include <nlohmann/json.hpp>

#include "base/src/file_util.h"

namespace folivra {

bool namesFile(const std::string& text) {
  if (text.starts_with('/')) return true;
  constexpr std::string_view kScheme = "file:";
  if (text.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kScheme[i]) return false;
  }
  return true;
}

void redactFileNames(nlohmann::json& value) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (namesFile(text)) value = redactPath(text);
  } else if (value.is_structured()) {
    for (auto& item : value) redactFileNames(item);
  }
}

void redactFileNames(TraceParams& params) {
  for (auto& [key, value] : params) {
    if (value && namesFile(*value)) value = redactPath(*value);
  }
}

}  // namespace folivra
