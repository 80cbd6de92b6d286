#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "paragraph_fonts.h"
#include "paragraph_model.h"
#include "style_table.h"

namespace zelk {

// A glyph of a laid-out line, where the page shows it.
struct LineGlyph {
  SharedFont font;
  int id = 0;
  std::u32string text;  // the characters it stands for, in reading order
  float x = 0, y = 0;   // origin, MuPDF page coordinates
  int style = 0;
};

// The glyphs of one line of a block in visual order. Text in a
// right-to-left script is ordered by the Unicode bidirectional algorithm
// and shaped (joined letters, ligatures) where its font allows; other
// text takes one glyph a character, at the advances the layout measured.
// `left` is the line's left edge and `baseline` its baseline (points);
// `rightToLeft` gives the paragraph's direction.
std::vector<LineGlyph> lineGlyphs(fz_context* ctx, ParagraphFonts& fonts,
                                  const std::function<TextStyle(int)>& styleOf, const std::vector<ParaChar>& chars,
                                  const ParaLine& line, double left, float baseline, bool rightToLeft);

// Gives the characters of the text's right-to-left runs the widths of
// their glyphs as lineGlyphs shapes and draws them (joined letters are
// narrower than the letters alone), so that line breaks, the caret and the
// page agree. Other characters keep the advances they have.
void shapeRightToLeftAdvances(fz_context* ctx, ParagraphFonts& fonts, const std::function<TextStyle(int)>& styleOf,
                              std::vector<ParaChar>& chars, double horizontalScale);

// The code point at unit `i` of [.., end) and how many units it takes (a
// surrogate pair two, any other unit one).
uint32_t codePointAt(const std::vector<ParaChar>& chars, int i, int end, int& units);

// A character of a right-to-left script (or a mark that rides on one).
bool isRightToLeftCharacter(uint32_t c);

// True when [from, to) holds a character of a right-to-left script: only
// such text is reordered and shaped by lineGlyphs.
bool hasRightToLeftCode(const std::vector<ParaChar>& chars, int from, int to);

// True when the text's first strong character is right-to-left.
bool startsRightToLeft(const std::vector<ParaChar>& chars);

}  // namespace zelk
