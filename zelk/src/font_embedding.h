#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.
#include <mupdf/pdf.h>

#include <string>
#include <vector>

namespace zelk {

// The kind of program behind a MuPDF font, which decides the form PDF
// allows it to be embedded in.
enum class FontProgram {
  none,         // nothing that can be embedded (a Type 3 font, a bitmap font)
  trueType,     // a TrueType face, of a collection maybe
  openTypeCff,  // an OpenType face with CFF outlines, of a collection maybe
  cidCff,       // a bare CID-keyed CFF program
  bareCff,      // a bare CFF program keyed by glyph names
  type1,        // a Type 1 program
  standard,     // one of the standard faces every reader carries: not embedded
};
FontProgram fontProgramOf(fz_context* ctx, fz_font* font);
// Simple fonts take one-byte codes that name their glyphs.
inline bool isSimpleProgram(FontProgram p) {
  return p == FontProgram::type1 || p == FontProgram::bareCff || p == FontProgram::standard;
}

// The index of the font's face in its file (a collection holds several).
int faceIndexOf(fz_context* ctx, fz_font* font);

// The code a two-byte font writes a glyph with: its CID in a CID-keyed
// program, else the glyph index.
int cidOfGlyph(fz_context* ctx, fz_font* font, FontProgram program, int glyph);
// The glyph that draws a character, found through the font's Unicode map
// whatever map MuPDF chose for the codes of its PDF font (a Type 1 font of
// a document draws by its own encoding, in which "\\" may be a quote).
// 0 when the font has none, and always for a font without outlines of its
// own (a Type 3 font), which maps no characters.
int unicodeGlyphOf(fz_context* ctx, fz_font* font, int unicode);
// A glyph's advance in thousandths of the font size, as the font's widths
// are written.
int glyphWidthOf(fz_context* ctx, fz_font* font, int glyph);
// The PostScript name of a glyph; empty when the program names none.
std::string glyphNameOf(fz_context* ctx, fz_font* font, int glyph);

struct EmbeddedGlyph {
  int code = 0;     // as written in the content
  int glyph = 0;    // the glyph index in the font
  std::u32string text;  // the characters it was written for
};

// Fills the (empty, indirect) font dictionary `dict` with `font`, its
// program embedded (a subset where the program allows) and its widths and
// map to Unicode for `glyphs`. Throws MuPDF errors.
void fillFontDictionary(fz_context* ctx, pdf_document* doc, pdf_obj* dict, fz_font* font, FontProgram program,
                        const std::vector<EmbeddedGlyph>& glyphs);

}  // namespace zelk
