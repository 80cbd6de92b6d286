#include "page_drawing.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "mupdf_budget.h"
#include "page_overlay.h"
#include "widget_appearances.h"

namespace zelk {
namespace {

void runPage(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
             bool freeTexts, const PageOverlay* overlay) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage) {
    fz_run_page(ctx, page, device, ctm, cookie);
    return;
  }
  if (overlay) {
    fz_device* hiding = newHidingDevice(ctx, device, *overlay);
    fz_try(ctx) {
      pdf_run_page_contents(ctx, pdfPage, hiding, ctm, cookie);
      fz_close_device(ctx, hiding);
    }
    fz_always(ctx) { fz_drop_device(ctx, hiding); }
    fz_catch(ctx) { fz_rethrow(ctx); }
    drawOverlayText(ctx, device, *overlay, ctm);
  } else {
    pdf_run_page_contents(ctx, pdfPage, device, ctm, cookie);
  }
  for (pdf_annot* annot = pdf_first_annot(ctx, pdfPage); annot; annot = pdf_next_annot(ctx, annot)) {
    const enum pdf_annot_type type = pdf_annot_type(ctx, annot);
    if (type == PDF_ANNOT_POPUP || (type == PDF_ANNOT_FREE_TEXT && !freeTexts)) continue;
    pdf_run_annot(ctx, annot, device, ctm, cookie);
  }
  // The file's own appearance of a password field may show its value.
  maskPasswordFields(ctx, pdfPage);
  pdf_run_page_widgets(ctx, pdfPage, device, ctm, cookie);
}

}  // namespace

void runPageForDisplay(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
                       bool freeTexts, const PageOverlay* overlay) {
  // The cookie also ends the page's Type 3 glyph procedures.
  AllocationWatch watch;
  startAllocationWatch(watch, cookie);
  fz_try(ctx) { runPage(ctx, page, device, ctm, cookie, freeTexts, overlay); }
  fz_always(ctx) { endAllocationWatch(ctx, watch); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace zelk
