/*
 * Formats, parses, re-cases, cuts and escapes text in independent functions that share no mutable
 * state. The case helpers at the top touch ASCII letters only, so UTF-8 sequences pass through
 * them whole, while the language-aware conversions go through ICU. Functions that return a
 * string_view point into the caller's text, which must outlive the result.
 */
#include "base/src/text_util.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace folivra {
namespace {

bool isAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
char toAsciiLower(char c) { return isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
char toAsciiUpper(char c) { return isAsciiLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string formatNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The shortest form of a double takes at most 24 characters, as in "-2.2250738585072014e-308",
  // so to_chars cannot run out of room.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string formatPDFNumber(double value) {
  if (!std::isfinite(value)) return "0.0";
  if (value == 0) return "0.0";  // also -0.0
  // Fixed notation of the largest double runs to 309 digits before the point
  // and the smallest to 1074 after it.
  char buffer[1100];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // Fixed notation writes whole numbers without a point: 102 arrives as "102" and leaves as
  // "102.0".
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string toHex(std::uint64_t value) {
  // A 64-bit value has at most 16 hexadecimal digits.
  char buffer[17];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  std::string digits(buffer, result.ptr);
  // The size test also keeps the unsigned subtraction from wrapping. 0xff gets six zeros,
  // "000000ff"; values longer than 8 digits stay whole.
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
  return digits;
}

std::string underscore(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 4);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a capital directly after a lower-case letter starts a word, so a digit hides the
    // boundary: "Page2Go" gives "page2go".
    if (i > 0 && isAsciiUpper(text[i]) && isAsciiLower(text[i - 1])) result += '_';
    result += toAsciiLower(text[i]);
  }
  return result;
}

std::string capitalize(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    result += i == 0 ? toAsciiUpper(text[i]) : toAsciiLower(text[i]);
  }
  return result;
}

std::string upperCase(std::string_view text, std::string_view language) {
  std::string result;
  // Never the process's default locale: the rules follow the text's language.
  const icu::Locale locale = language.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(language).c_str());
  // ICU works in UTF-16, so the text is converted there and back; malformed UTF-8 comes out as
  // U+FFFD. The result can be longer or shorter than the input.
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toUpper(locale)
      .toUTF8String(result);
  return result;
}

std::string localizedLowerCase(std::string_view text, std::string_view language) {
  std::string result;
  // The locale decides letters such as "I", which becomes a dotless "ı" in Turkish but "i" under
  // the root rules.
  const icu::Locale locale = language.empty() ? icu::Locale::getRoot() : icu::Locale(std::string(language).c_str());
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(locale)
      .toUTF8String(result);
  return result;
}

std::optional<int> parseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // from_chars alone would accept a leading minus and stop quietly after the "12" of "12a", so
  // other characters are turned away first.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // Digits only, so from_chars either reads all of them or reports the overflow.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trim(std::string_view text) {
  // isspace is undefined for negative values other than EOF, hence the unsigned parameter for
  // bytes above 0x7F.
  auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view utf8Prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size(); ++end) {
    // Continuation bytes (10xxxxxx) belong to the character before them.
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    // Stops at the first byte of the character after the last one wanted. For "aéb" and 2, "b" is
    // met at byte 3, so the result is the 3 bytes of "aé"; text with fewer characters runs to its
    // end.
    if (characters++ == count) break;
  }
  return text.substr(0, end);
}

std::string escapeControlCharacters(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  auto hex = [](unsigned char byte) { return std::string{kDigits[byte >> 4], kDigits[byte & 0xF]}; };
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    auto byte = static_cast<unsigned char>(c);
    // Doubling the back-slash keeps the output unambiguous: a back-slash and "n" already in the
    // text read differently from an escaped line break.
    if (c == '\\') {
      result += "\\\\";
    } else if (c == '\n') {
      result += "\\n";
    } else if (c == '\r') {
      result += "\\r";
    } else if (c == '\t') {
      result += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      result += "\\x" + hex(byte);
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // The C1 controls (U+0080 to U+009F), which some terminals obey too.
      result += "\\u00" + hex(static_cast<unsigned char>(text[++i]));
    } else {
      // Printable ASCII and the bytes of other multi-byte characters are copied unchanged, so
      // valid UTF-8 stays valid.
      result += c;
    }
  }
  return result;
}

}  // namespace folivra
