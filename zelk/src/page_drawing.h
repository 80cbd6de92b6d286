#pragma once

// For the drawing code only, which uses MuPDF anyway.
#include <mupdf/fitz.h>

namespace zelk {

struct FieldScroll;
struct PageOverlay;

// Runs a PDF page for display: its content (with the overlay's edited text
// blocks in place of their glyphs, when there is one), its annotations
// except popups (and except free texts unless `freeTexts`), then its form
// fields, password fields masked, the text of the one `scroll` names
// scrolled inside its box. The cookie, when given, also ends the page's
// Type 3 glyph procedures. MuPDF errors propagate to the caller's fz_try.
void runPageForDisplay(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm,
                       fz_cookie* cookie, bool freeTexts, const PageOverlay* overlay = nullptr,
                       const FieldScroll* scroll = nullptr);

}  // namespace zelk
