#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "paragraph_model.h"
#include "style_table.h"

typedef struct fz_context fz_context;
typedef struct fz_font fz_font;

namespace zelk {

// A MuPDF font shared between the message and render threads; the
// reference is dropped on whichever thread lets go last.
using SharedFont = std::shared_ptr<fz_font>;
SharedFont shareFont(fz_font* font);

// The width, in ems, of a space a font has no glyph for (TeX's fonts have
// none): a gap of a usual word space, as the font's own text leaves it, so
// that other readers still see two words.
constexpr double kGapSpace = 1.0 / 3;

// The fonts a document's paragraphs are measured and drawn in: the face
// registry's, and for faces it lacks the fonts the document's own text
// uses. A glyph the chosen font lacks (a document's subset holds only the
// glyphs it printed) comes from another font of the face in the document,
// else from the system face most like it that has the glyph, else from
// Helvetica. Message thread only.
class ParagraphFonts {
 public:
  struct Glyph {
    SharedFont font;
    int id = 0;
  };

  // A face met in the document's text; the first font of a name is the
  // face's, the others lend it their glyphs.
  void addDocumentFont(const std::string& face, SharedFont font);
  // A glyph the page drew in a document font for a character: a font
  // whose program maps no Unicode is reached through these.
  void addDrawnGlyph(const SharedFont& font, uint32_t codePoint, int glyph);
  Glyph glyph(fz_context* ctx, const std::string& face, uint32_t codePoint);
  // Page units.
  double advance(fz_context* ctx, const TextStyle& style, uint32_t codePoint);
  LineMetrics metrics(fz_context* ctx, const TextStyle& style);

 private:
  SharedFont fontFor(fz_context* ctx, const std::string& face);
  Glyph fallbackGlyph(fz_context* ctx, const std::string& face, uint32_t codePoint);
  int documentGlyphOf(fz_context* ctx, fz_font* font, uint32_t codePoint) const;
  std::map<std::string, SharedFont> registry_;
  std::map<std::string, std::vector<SharedFont>> document_;
  std::map<std::string, SharedFont> systemFaces_;  // by file and index
  std::map<std::pair<std::string, uint32_t>, Glyph> fallbacks_;
  std::map<std::pair<const fz_font*, uint32_t>, int> drawn_;  // fonts kept by document_
};

}  // namespace zelk
