#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.
#include <mupdf/pdf.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "page_overlay.h"

namespace zelk {

// Writes positioned glyph runs (as frames draw them) into content streams
// that share one /Font dictionary, then embeds the fonts they used, each in
// the form PDF defines for its kind of font program:
//  - TrueType and OpenType faces (a face of a collection too) as subsets of
//    that one face, under two-byte codes (Identity-H);
//  - Type 1 and bare CFF programs as simple fonts, whose one-byte codes
//    name the glyphs by a /Differences encoding;
//  - the standard faces by name alone, as readers carry them, unless the
//    file claims PDF/A conformance, which wants every font embedded.
// Every font gets a map back to the characters the glyphs were written
// for, so that the text copies and searches as typed. A Type 3 font of the
// document found among `sources` (a page's resources, its forms' too) is
// written with its own dictionary, its glyphs under their own codes; any
// other font that cannot be embedded is replaced by Helvetica for the
// glyphs Helvetica has.
//
// `toStream` takes the runs' positions into the stream's space; a glyph
// stands upright in the positions' space, whose y axis points down when
// `yDown`. Throws MuPDF errors.
class GlyphTextWriter {
 public:
  GlyphTextWriter(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, pdf_obj* sources = nullptr);
  ~GlyphTextWriter();
  GlyphTextWriter(const GlyphTextWriter&) = delete;
  GlyphTextWriter& operator=(const GlyphTextWriter&) = delete;

  void write(const std::vector<PageOverlay::Run>& runs, fz_matrix toStream, bool yDown, fz_buffer* content);
  // Builds the fonts of everything written and enters them into `fonts`.
  void finish();

  struct FontSlot;

 private:
  FontSlot* slotFor(fz_font* font, int glyph);
  pdf_obj* documentFontOf(fz_font* font);
  fz_context* ctx_;
  pdf_document* doc_;
  pdf_obj* fonts_;
  std::vector<std::unique_ptr<FontSlot>> slots_;
  std::map<fz_font*, FontSlot*> current_;  // the slot that takes a font's next glyphs
  fz_font* helvetica_ = nullptr;
  pdf_obj* sources_;
  bool embedStandard_;  // the standard faces too, which readers otherwise bring
};

// A Type 3 font without resources of its own draws its glyphs from the
// resources that name it (the page's, a form's), and from no others: named
// from elsewhere, it must be a copy that carries `namedIn`. The copy, a new
// object; null for a font with resources of its own, any other kind of
// font, or when `namedIn` is null. Throws MuPDF errors.
pdf_obj* type3FontCarrying(fz_context* ctx, pdf_document* doc, pdf_obj* font, pdf_obj* namedIn);

// Runs `write` with a writer, then embeds the fonts it used; MuPDF errors
// reach the caller after the writer let go of its fonts.
void writeBlocksText(fz_context* ctx, pdf_document* doc, pdf_obj* fonts,
                     const std::function<void(GlyphTextWriter&)>& write, pdf_obj* sources = nullptr);

// The name a written font takes in the /Font dictionary: after its object,
// which no other resource of the file shares.
std::string writtenFontName(int object);

// Writes runs into one stream and embeds their fonts at once.
void writeGlyphRuns(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, const std::vector<PageOverlay::Run>& runs,
                    fz_matrix toStream, bool yDown, fz_buffer* content);

}  // namespace zelk
