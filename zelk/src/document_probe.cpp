/*
 * Counts a file's pages in a MuPDF context made and dropped within the call, and names the MuPDF
 * version compiled in.
 */
#include "document_probe.h"

#include <mupdf/fitz.h>

namespace zelk {

int countPages(const std::string& path) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  if (!ctx) return -1;
  int pages = -1;
  fz_document* doc = nullptr;
  // Without this, a jump out of fz_try could leave fz_always a stale pointer.
  fz_var(doc);
  fz_try(ctx) {
    fz_register_document_handlers(ctx);
    doc = fz_open_document(ctx, path.c_str());
    pages = fz_count_pages(ctx, doc);
  }
  fz_always(ctx) { fz_drop_document(ctx, doc); }
  fz_catch(ctx) { pages = -1; }
  fz_drop_context(ctx);
  return pages;
}

const char* mupdfVersion() { return FZ_VERSION; }

}  // namespace zelk
