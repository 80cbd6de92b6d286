#include "page_drawing.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

namespace zelk {

void runPageForDisplay(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
                       bool freeTexts) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage) {
    fz_run_page(ctx, page, device, ctm, cookie);
    return;
  }
  pdf_run_page_contents(ctx, pdfPage, device, ctm, cookie);
  for (pdf_annot* annot = pdf_first_annot(ctx, pdfPage); annot; annot = pdf_next_annot(ctx, annot)) {
    const enum pdf_annot_type type = pdf_annot_type(ctx, annot);
    if (type == PDF_ANNOT_POPUP || (type == PDF_ANNOT_FREE_TEXT && !freeTexts)) continue;
    pdf_run_annot(ctx, annot, device, ctm, cookie);
  }
  pdf_run_page_widgets(ctx, pdfPage, device, ctm, cookie);
}

}  // namespace zelk
