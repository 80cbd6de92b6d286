#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.
#include <mupdf/fitz.h>

#include <cstdint>
#include <vector>

namespace zelk {

// One glyph of shaped text; lengths in ems of the font.
struct ShapedGlyph {
  int id = 0;
  int cluster = 0;  // the index of the first character it stands for
  float advance = 0;
  float dx = 0, dy = 0;  // offset from the pen, y up
};

// Shapes a run of one font and one direction with HarfBuzz: joined forms
// and ligatures for scripts that need them. The glyphs come in visual
// order, left to right. Empty when the font's program is not one HarfBuzz
// reads (Type 1, bare CFF) or shaping fails.
std::vector<ShapedGlyph> shapeRun(fz_context* ctx, fz_font* font, const std::vector<uint32_t>& text, bool rightToLeft);

}  // namespace zelk
