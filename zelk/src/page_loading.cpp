/*
 * Loads a page, first dropping leftover temporary objects once no page is open.
 */
#include "page_loading.h"

namespace zelk {

pdf_page* loadPage(fz_context* ctx, pdf_document* doc, int index) {
  if (!doc->super.open && doc->local_xref) pdf_drop_local_xref_and_resources(ctx, doc);
  return pdf_load_page(ctx, doc, index);
}

}  // namespace zelk
