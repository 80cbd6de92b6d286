#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.
#include <mupdf/fitz.h>

#include <cstdint>
#include <map>
#include <utility>

namespace zelk {

// How a page's text is painted: the render mode of the text operator (Tr)
// that showed each glyph, and the colour of its outline. The structured
// text MuPDF extracts keeps neither; an OCR layer drawn invisibly over a
// scan must stay invisible when it is written again. Its horizontal
// scaling (Tz) too, which OCR tools set per word to fit the scan's words:
// the structured text folds it into one size.
struct TextPaint {
  int renderMode = 0;  // 0 fill, 1 stroke, 2 fill and stroke, 3 invisible
  uint32_t strokeColour = 0xff000000;  // ARGB, when the mode strokes
  float horizontalScale = 1;  // the glyphs' width to their height, against the font's own (Tz / 100)
  // The glyph drawn there, its font and the character it stands for: a
  // font whose program maps no Unicode (office suites' TrueType subsets)
  // reaches its glyphs for a character only through what the page drew.
  const fz_font* font = nullptr;  // for comparison only, not kept
  int glyph = -1;
  int unicode = -1;
};

class TextPaints {
 public:
  // Runs the page's content through a recording device, with the identity
  // matrix as the structured text is made. Throws MuPDF errors.
  static TextPaints read(fz_context* ctx, fz_page* page);
  // The paint of the glyph whose origin is `origin`; fill for one unknown.
  TextPaint at(fz_point origin) const;

  void note(fz_point origin, bool filled, bool stroked, bool hidden, uint32_t strokeColour, float horizontalScale);
  void noteGlyph(fz_point origin, const fz_font* font, int glyph, int unicode);

 private:
  struct Seen {
    bool filled = false, stroked = false, hidden = false;
    uint32_t strokeColour = 0xff000000;
    float horizontalScale = 1;
    const fz_font* font = nullptr;
    int glyph = -1, unicode = -1;
  };
  static std::pair<long, long> keyOf(fz_point origin);
  std::map<std::pair<long, long>, Seen> glyphs_;
};

}  // namespace zelk
