#pragma once

// For the drawing code only, which uses MuPDF anyway.
#include <mupdf/fitz.h>

#include <string>
#include <vector>

#include "paragraph_fonts.h"

namespace zelk {

// What frames show of a page's edited text blocks: the page's own glyphs
// in `hidden` are left out, and the blocks' text is drawn instead. MuPDF
// page coordinates throughout. Read under the file's lock.
struct PageOverlay {
  struct Glyph {
    int id = 0;
    int unicode = 0;
    float x = 0, y = 0;  // origin on the baseline
    std::u32string more;  // further characters a joined glyph stands for
  };
  struct Run {
    SharedFont font;
    float size = 0;  // points
    float horizontalScale = 1;  // as the Tz operator, over 100
    float rgb[3] = {0, 0, 0};
    float alpha = 1;
    int renderMode = 0;  // as the Tr operator: 0 fill, 1 stroke, 2 both, 3 invisible
    float strokeRgb[3] = {0, 0, 0};
    std::vector<Glyph> glyphs;
  };
  std::vector<fz_rect> hidden;  // a glyph whose middle lies in one is left out
  // Where the glyphs of blocks written into the page start: a glyph that
  // starts at one is left out, while other text under the block stays.
  std::vector<fz_point> hiddenOrigins;
  std::vector<Run> runs;
};

// A device that passes everything on to `target` except the glyphs the
// overlay hides. The caller drops it.
fz_device* newHidingDevice(fz_context* ctx, fz_device* target, const PageOverlay& overlay);
// A device that passes everything on to `target`, text moved by `shift`
// (device space). The caller drops it.
fz_device* newTextShiftingDevice(fz_context* ctx, fz_device* target, fz_point shift);
// Draws the overlay's text; `ctm` as given to the page's run.
void drawOverlayText(fz_context* ctx, fz_device* device, const PageOverlay& overlay, fz_matrix ctm);

}  // namespace zelk
