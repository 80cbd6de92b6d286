#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace zelk {

// Loads a page of the document for one piece of work, throwing as MuPDF
// does. Every page the engine loads comes through here.
//
// Loading a page draws the appearances its annotations lack into temporary
// objects, for which MuPDF copies the page's objects aside. It takes an
// object it has copied once as copied for good, so loading the page again
// while those temporary objects remain writes the drawings, under
// temporary numbers that later saved objects reuse, into the document's
// own objects: a save then points an annotation at an unrelated object.
// While no page is open nothing uses the temporary objects, so they are
// dropped first and each load copies afresh.
pdf_page* loadPage(fz_context* ctx, pdf_document* doc, int index);

}  // namespace zelk
