#pragma once

#include <mupdf/pdf.h>

namespace zelk {

// Whether a widget is shown on screen. A form keeps fields the user is not
// meant to see (hidden, or not to be viewed) beside the ones they fill in:
// such a widget is drawn nowhere, so it must take no click and no Tab
// either, or the user would type into a box they cannot see. Throws
// MuPDF's errors.
inline bool isWidgetShown(fz_context* ctx, pdf_annot* widget) {
  return (pdf_annot_flags(ctx, widget) & (PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW)) == 0;
}

}  // namespace zelk
