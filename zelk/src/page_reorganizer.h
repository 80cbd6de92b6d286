#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wire.h"

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_graft_map pdf_graft_map;
typedef struct pdf_obj pdf_obj;

namespace zelk {

class PdfFile;

// One page of a reorganised document, from the packed entries the
// application sends: bits 0-15 the source page (65535: a new blank page),
// bits 16-23 the other file, bits 24-25 the quarter turns to add, bits
// 26-30 zero, bit 31 set for a page of another file.
struct PagePlan {
  enum class Source { own, other, blank };
  Source source = Source::own;
  int index = 0;  // the page in its source
  int file = 0;   // the other file, for Source::other
  int quarterTurns = 0;
};

// Reads the entries; none (with `error`) when one is malformed or names a
// file outside `fileCount`. Page indexes are checked by checkPagePlan().
std::optional<std::vector<PagePlan>> parsePagePlan(const Json& entries, size_t fileCount, std::string& error);
// Whether every page index lies inside its source.
bool checkPagePlan(const std::vector<PagePlan>& plan, int ownPages, const std::vector<int>& otherPages,
                   std::string& error);

// Rebuilds the document's page list by the checked plan. A page of this
// document keeps its object (with its annotations, which the outline and
// links refer to) at its first place; later places get copies. Pages of
// other files are grafted, one graft map per file, without form fields.
// A blank page takes the size of the nearest preceding page of the new
// list, else the following one, else US Letter. The caller holds the
// locks of `file` and of every other file, which are changed (their form
// fields dropped) and must not be used afterwards.
//
// The pages not placed leave no tie behind: destinations to them, their
// form fields and references to their annotations go (see
// dropRemovedPageReferences()), so that a save leaves them out.
//
// Gives, for each new page, the index of the page of this document whose
// object it is, or -1 for a page new to the document; none when MuPDF
// failed, in which case the old page list is back. `copied` gets the
// object numbers of the pages copied to later places, whose content their
// copies now share.
std::optional<std::vector<int>> reorganizePages(PdfFile& file, const std::vector<PagePlan>& plan,
                                                const std::vector<std::shared_ptr<PdfFile>>& others,
                                                std::vector<int>& copied);

// Grafts page `index` of `source` at the end of `doc`'s page tree through
// `map` (one map per source and target) and gives its object, kept: the
// caller drops it. The source page loses its form widgets and its
// annotations' references to pages: `source` must not be used afterwards.
// Throws MuPDF errors.
pdf_obj* graftPage(fz_context* ctx, pdf_document* doc, pdf_graft_map* map, pdf_document* source, int index);

}  // namespace zelk
