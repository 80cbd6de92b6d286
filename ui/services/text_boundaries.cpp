/*
 * Finds word and line edges by scanning UTF-16 text. Word moves first skip whitespace, then take
 * an edge of the segment that Qt's boundary finder gives for the character reached.
 */
#include "ui/services/text_boundaries.h"

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>
#include <algorithm>

namespace ui {
namespace {

int clampInto(std::u16string_view text, int offset) { return std::clamp(offset, 0, int(text.size())); }

}  // namespace

bool isTextWhitespace(char16_t c) {
  return (c >= 0x9 && c <= 0xD) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

// In "ab cd", offset 3 gives 3-5; offset 5 is first pulled back to the last character and gives
// the same range.
TextRange wordBoundaryAt(std::u16string_view text, int offset) {
  int length = int(text.size());
  if (length == 0) return TextRange::collapsed(0);
  int at = std::min(clampInto(text, offset), length - 1);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, reinterpret_cast<const QChar*>(text.data()), length);
  // The boundary at or before `at`, then the one after it.
  finder.setPosition(at);
  int start = finder.isAtBoundary() ? at : std::max(0, int(finder.toPreviousBoundary()));
  finder.setPosition(start);
  int end = int(finder.toNextBoundary());
  // The finder answers -1 when it has no further boundary; the segment then runs to the end.
  if (end <= at) end = length;
  return {start, end};
}

int previousWordBoundary(std::u16string_view text, int offset) {
  int o = clampInto(text, offset);
  while (o > 0 && isTextWhitespace(text[o - 1])) --o;
  if (o == 0) return 0;
  // The character before the offset belongs to the word being crossed: from 4 in "ab  " the spaces
  // lead to 2, and the word at 1 starts at 0.
  return wordBoundaryAt(text, o - 1).start;
}

int nextWordBoundary(std::u16string_view text, int offset) {
  int length = int(text.size());
  int o = clampInto(text, offset);
  while (o < length && isTextWhitespace(text[o])) ++o;
  if (o == length) return length;
  return wordBoundaryAt(text, o).end;
}

TextRange hardLineAt(std::u16string_view text, int offset) {
  int o = clampInto(text, offset);
  int start = o;
  while (start > 0 && text[start - 1] != u'\n') --start;
  int end = o;
  while (end < int(text.size()) && text[end] != u'\n') ++end;
  return {start, end};
}

}  // namespace ui
