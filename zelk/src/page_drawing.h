#pragma once

// For the drawing code only, which uses MuPDF anyway.
#include <mupdf/fitz.h>

namespace zelk {

// Runs a PDF page for display: its content, its annotations except popups
// (and except free texts unless `freeTexts`), then its form fields. MuPDF
// errors propagate to the caller's fz_try.
void runPageForDisplay(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
                       bool freeTexts);

}  // namespace zelk
