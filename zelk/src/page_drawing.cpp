/*
 * Draws one page onto a device in layers: the contents, then any overlay text, then annotations,
 * and form widgets last, so later layers paint over earlier ones. The entry point wraps the
 * drawing in an allocation watch tied to the cookie. A scroll sends the widgets one by one, with
 * the matching field drawn through a clip and a text-shifting device. Errors are passed on after
 * the devices, clip and watch are released.
 */
#include "page_drawing.h"

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "mupdf_budget.h"
#include "page_overlay.h"
#include "pdf_file.h"
#include "widget_appearances.h"

namespace zelk {
namespace {

// The widget's text moved by the scroll, cut off at its box.
void runScrolledWidget(fz_context* ctx, pdf_annot* widget, fz_device* device, const fz_matrix& ctm,
                       fz_cookie* cookie, const FieldScroll& scroll) {
  const fz_rect box = pdf_bound_widget(ctx, widget);
  fz_path* outline = fz_new_path(ctx);
  fz_device* shifting = nullptr;
  bool clipped = false;
  fz_var(shifting);
  fz_var(clipped);
  fz_try(ctx) {
    fz_rectto(ctx, outline, box.x0, box.y0, box.x1, box.y1);
    fz_clip_path(ctx, device, outline, 0, ctm, fz_infinite_rect);
    // Set after the clip is pushed, so that cleanup pops it only when there is one.
    clipped = true;
    // A vector transform ignores the matrix's translation: at scale 2 and offset 100, a scroll of
    // 5 shifts by 10, not 110.
    const fz_point shift =
        fz_transform_vector(fz_make_point(static_cast<float>(scroll.x), static_cast<float>(scroll.y)), ctm);
    shifting = newTextShiftingDevice(ctx, device, shift);
    pdf_run_annot(ctx, widget, shifting, ctm, cookie);
    fz_close_device(ctx, shifting);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, shifting);
    if (clipped) fz_pop_clip(ctx, device);
    fz_drop_path(ctx, outline);
  }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

void runWidgets(fz_context* ctx, pdf_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
                const FieldScroll* scroll) {
  // Without a scroll no widget needs special treatment, so MuPDF walks them itself.
  if (!scroll) return pdf_run_page_widgets(ctx, page, device, ctm, cookie);
  for (pdf_annot* widget = pdf_first_widget(ctx, page); widget; widget = pdf_next_widget(ctx, widget)) {
    // An abort between two widgets leaves the remaining ones undrawn.
    if (cookie && cookie->abort) return;
    if (pdf_to_num(ctx, pdf_annot_obj(ctx, widget)) == scroll->widgetObject) {
      runScrolledWidget(ctx, widget, device, ctm, cookie, *scroll);
    } else {
      pdf_run_annot(ctx, widget, device, ctm, cookie);
    }
  }
}

void runPage(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm, fz_cookie* cookie,
             bool freeTexts, const PageOverlay* overlay, const FieldScroll* scroll) {
  pdf_page* pdfPage = pdf_page_from_fz_page(ctx, page);
  if (!pdfPage) {
    // For other formats the overlay, the scroll and the free text choice have no effect.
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
    // Goes to the real device, after the hiding one is gone, so the new text is not filtered
    // itself.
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
  runWidgets(ctx, pdfPage, device, ctm, cookie, scroll);
}

}  // namespace

void runPageForDisplay(fz_context* ctx, fz_page* page, fz_device* device, const fz_matrix& ctm,
                       fz_cookie* cookie, bool freeTexts, const PageOverlay* overlay,
                       const FieldScroll* scroll) {
  // The cookie also ends the page's Type 3 glyph procedures.
  AllocationWatch watch;
  startAllocationWatch(watch, cookie);
  fz_try(ctx) { runPage(ctx, page, device, ctm, cookie, freeTexts, overlay, scroll); }
  fz_always(ctx) { endAllocationWatch(ctx, watch); }
  fz_catch(ctx) { fz_rethrow(ctx); }
}

}  // namespace zelk
