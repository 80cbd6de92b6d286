#pragma once

#include <set>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// An annotation bound for another document must not lead to a page of its
// own: grafted, a reference to that page brings in the page and through it
// the whole page tree, pages not chosen included, yet leads to no page of
// the target. Destinations there, actions naming fields (whose widgets
// name their page), replies to annotations elsewhere and the annotation's
// own /P all do.
//
// What a search for such ties knows of the annotations' document, kept
// for the annotations of one page.
struct PageTies {
  // The objects of the document's page tree and its catalog: pages are
  // known by them where a file leaves out their /Type.
  const std::set<int>* pageTree = nullptr;
  // Objects not walked into: annotations of the same page, whose own ties
  // are cut.
  std::set<int> stops;
  // Objects found to lead to no page.
  std::set<int> untied;
  // Objects walked at most, far more than a page's annotations hold; a
  // larger graph counts as tied, and its entry goes.
  int budget = 1000000;
};

// The objects of the document's page tree, with its catalog, as far as
// they can be read.
std::set<int> pageTreeObjects(fz_context* ctx, pdf_document* doc);

// The keys of the entries of `annot` that lead to a page. An object that
// cannot be read might be anything, and counts as leading to one.
std::vector<std::string> tiedEntries(fz_context* ctx, pdf_obj* annot, PageTies& ties);

// Removes those entries, and its destination in any form: a named one
// would name a place of the other document. Throws MuPDF errors.
void dropTiesToPages(fz_context* ctx, pdf_obj* annot, PageTies& ties);

}  // namespace zelk
