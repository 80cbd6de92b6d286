#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Text is UTF-8 std::string everywhere except where offsets are UTF-16 code
// units (text editing, input methods, paragraph layout); these convert at
// that boundary. Malformed input (bad UTF-8, unpaired surrogates) becomes
// U+FFFD, never an error.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
// The length of utf8ToUtf16(utf8), without converting.
std::size_t utf16Length(std::string_view utf8);

// Grapheme clusters (what a reader sees as one character: "e" with an
// accent, a flag, an emoji with modifiers) in UTF-16 text. Offsets are in
// code units.
//
// Every cluster boundary in order, from 0 to text.size() (just {0} for
// empty text).
std::vector<std::size_t> graphemeBoundaries(std::u16string_view text);
// The first boundary after `offset` (text.size() at the end).
std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t offset);
// The last boundary before `offset` (0 at the start).
std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t offset);
std::size_t graphemeCount(std::u16string_view text);

}  // namespace ui
