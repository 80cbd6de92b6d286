#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.
#include <mupdf/pdf.h>

#include <vector>

#include "page_overlay.h"

namespace zelk {

// Writes positioned glyph runs (as frames draw them) into a content
// stream. Each run's font is embedded once per document as an Identity-H
// font with a map back to Unicode, so that the written text stays
// searchable and copyable; a font MuPDF cannot embed is replaced by
// Helvetica for the glyphs Helvetica has.
//
// `toStream` takes the runs' positions into the stream's space; a glyph
// stands upright in the positions' space, whose y axis points down when
// `yDown`. The fonts are entered into `fonts`, the /Font dictionary of the
// stream's resources. Throws MuPDF errors.
void writeGlyphRuns(fz_context* ctx, pdf_document* doc, pdf_obj* fonts, const std::vector<PageOverlay::Run>& runs,
                    fz_matrix toStream, bool yDown, fz_buffer* content);

}  // namespace zelk
