/*
 * Shortens long record texts and recognises a shortened one that comes back.
 */
#include "record_limits.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/utf8_check.h"

namespace zelk {

std::string boundedRecordText(std::string_view text) {
  if (text.size() <= kMaxRecordTextBytes) return std::string(text);
  static constexpr std::string_view kCutMarker = "\xE2\x80\xA6";  // "…"
  // The marker's 3 bytes count towards the limit: at most 65533 bytes of text stay, 65536 in all.
  std::string cut(folivra::utf8PrefixOfBytes(text, kMaxRecordTextBytes - kCutMarker.size()));
  cut += kCutMarker;
  return cut;
}

std::string recordText(const char* text, size_t& room) {
  if (!text) return {};
  // Either bound decides: a text longer than both is cut whatever its length.
  const size_t reach = std::max(room, kMaxRecordTextBytes);
  // One byte past the larger bound is enough to show the text exceeds both.
  const size_t length = strnlen(text, reach == SIZE_MAX ? reach : reach + 1);
  if (length <= room) {
    room -= length;
    return std::string(text, length);
  }
  // With `room` 10, a 500-byte text still comes back whole, and `room` stays 10.
  return boundedRecordText(std::string_view(text, length));
}

bool isCutFormOf(std::string_view given, std::string_view stored) {
  return stored.size() > kMaxRecordTextBytes && given.size() <= kMaxRecordTextBytes && given != stored &&
         given == boundedRecordText(stored);
}

}  // namespace zelk
