#pragma once

#include <string_view>

#include "ui/services/text_editing.h"

namespace ui {

// Boundaries that editing moves between. Offsets are UTF-16 code units and
// are clamped into the text.

// The space characters that word moves skip: tabs, line ends, separators
// and the Unicode spaces.
bool isTextWhitespace(char16_t c);

// The word, or the run of spaces or punctuation, that holds the character at
// `offset` (the last one when `offset` is the end of the text).
TextRange wordBoundaryAt(std::u16string_view text, int offset);
// Where a move by word from `offset` ends: spaces are skipped, then the word
// beyond them is crossed.
int previousWordBoundary(std::u16string_view text, int offset);
int nextWordBoundary(std::u16string_view text, int offset);

// The line between line feeds that holds `offset`, without its line feed.
TextRange hardLineAt(std::u16string_view text, int offset);

}  // namespace ui
