#include "record_limits.h"

#include <cstring>

namespace zelk {

std::string boundedRecordText(std::string_view text) {
  if (text.size() <= kMaxRecordTextBytes) return std::string(text);
  static constexpr std::string_view kCutMarker = "\xE2\x80\xA6";  // "…"
  size_t end = kMaxRecordTextBytes - kCutMarker.size();
  // Back to the first byte of a UTF-8 sequence.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::string cut(text.substr(0, end));
  cut += kCutMarker;
  return cut;
}

std::string boundedRecordText(const char* text) {
  if (!text) return {};
  return boundedRecordText(std::string_view(text, strnlen(text, kMaxRecordTextBytes + 1)));
}

}  // namespace zelk
