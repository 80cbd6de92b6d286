#pragma once

#include <vector>

#include "page_facts.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;

namespace zelk {

// The page's link annotations with their targets, read from the PDF
// objects themselves: destinations keep exactly what the file says (a
// missing zoom stays missing). A link that cannot be read is left out.
// Caller holds the document's lock.
std::vector<PageLink> readPageLinks(fz_context* ctx, pdf_document* doc, pdf_page* page);

}  // namespace zelk
