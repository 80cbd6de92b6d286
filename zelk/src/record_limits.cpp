#include "record_limits.h"

#include <algorithm>
#include <cstdint>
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

std::string recordText(const char* text, size_t& room) {
  if (!text) return {};
  // Either bound decides: a text longer than both is cut whatever its length.
  const size_t reach = std::max(room, kMaxRecordTextBytes);
  const size_t length = strnlen(text, reach == SIZE_MAX ? reach : reach + 1);
  if (length <= room) {
    room -= length;
    return std::string(text, length);
  }
  return boundedRecordText(std::string_view(text, length));
}

bool isCutFormOf(std::string_view given, std::string_view stored) {
  return stored.size() > kMaxRecordTextBytes && given.size() <= kMaxRecordTextBytes && given != stored &&
         given == boundedRecordText(stored);
}

}  // namespace zelk
