/*
 * Converts between UTF-8 bytes and code points, and cuts text between sequences. Validation runs
 * the decoder over the whole text and stops at the first failure.
 */
#include "common/utf8_check.h"

#include <cstdint>

namespace folivra {

std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i) {
  // Needs `i` inside the text; stepping past the lead first guarantees progress even on failure.
  const auto lead = static_cast<std::uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int length;
  char32_t code;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  for (int k = 1; k < length; ++k) {
    // The offending byte is not consumed, so after E2 41 fails, the next call reads 41 as "A".
    if (i >= text.size() || (static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return std::nullopt;
    // For E2 82 AC the code goes from 2 to 0x82 to 0x20AC.
    code = (code << 6) | (static_cast<std::uint8_t>(text[i++]) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // C0 80 gives code 0, below the two-byte minimum 0x80, so it is refused as overlong.
  if (code < minimum || code > 0x10FFFF || surrogate) return std::nullopt;
  return code;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!decodeUtf8(text, i)) return false;
  return true;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string_view utf8PrefixOfBytes(std::string_view text, std::size_t maxBytes) {
  // Past this check text[maxBytes] exists, so the loop below may read it.
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back to the first byte of the sequence the cut falls in.
  while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace folivra
