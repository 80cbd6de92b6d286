#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folivra {

// Decodes the code point at `i` and moves past it. A malformed sequence (a
// stray or missing continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF) yields nothing and is skipped as far as it looked like one
// sequence, at least a byte, so a caller can go on after it.
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& i);

// Whether the bytes are well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The longest start of `text` of at most `maxBytes` bytes that does not end
// inside a UTF-8 sequence: a cut name or text stays readable as text.
std::string_view utf8PrefixOfBytes(std::string_view text, std::size_t maxBytes);

// Appends a Unicode scalar value in UTF-8.
void appendUtf8(std::string& out, char32_t c);

}  // namespace folivra
