/*
 * Encodes bytes as Base64 and escapes text for HTML, each in a single pass that appends to a fresh
 * string.
 */
#include "base/src/text_encoding.h"

#include <algorithm>
#include <cstdint>

namespace folivra {

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string result;
  result.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    // Missing bytes count as zero, so a short last group still fills 24 bits. The unsigned cast
    // stops bytes above 0x7F from sign-extending over their neighbours.
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // "M" (0x4D) gives group 0x4D0000, digits 19 and 16, then padding: "TQ==".
    for (std::size_t k = 0; k < 4; ++k) result += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return result;
}

std::string escapeHTML(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      case '\'': result += "&#39;"; break;
      default: result += c;
    }
  }
  return result;
}

}  // namespace folivra
