#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page_facts.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// The page's link annotations with their targets, read from the PDF
// objects themselves: destinations keep exactly what the file says (a
// missing zoom stays missing). A link that cannot be read is left out.
// Caller holds the document's lock.
std::vector<PageLink> readPageLinks(fz_context* ctx, pdf_document* doc, pdf_page* page);

// Where the /A action or else the /Dest of `holder` (a link annotation, an
// outline item) leads; none when it cannot be read. Caller holds the
// document's lock.
LinkTarget readTarget(fz_context* ctx, pdf_document* doc, pdf_obj* holder);

// The destination array `dest` stands for: itself, the one a name or
// string names in the document's name trees, or the one a dictionary holds
// under /D; null when there is none. Throws MuPDF errors.
pdf_obj* explicitDestination(fz_context* ctx, pdf_document* doc, pdf_obj* dest);

// `typed` as a URI action holds it: a URI is ASCII, so the UTF-8 bytes of
// a non-Latin address, spaces and control characters are percent-encoded,
// as a browser sends them, after those at either end are dropped; the rest,
// a '%' included, stays as typed.
std::string asciiUri(std::string_view typed);

}  // namespace zelk
