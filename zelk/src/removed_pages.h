#pragma once

#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;

namespace zelk {

// Cuts every tie between the document and pages that have left its page
// tree, so that a save leaves them, their content, annotations and field
// values out of the file, and other readers find no destination to a page
// they cannot place:
// - outline items, link and other annotation actions, the open action and
//   named destinations (both the catalog's /Dests and the name tree) lose
//   destinations that lead to a page outside the tree; outline items stay,
//   without destination;
// - form fields lose the widgets of `removed` (those in a removed page's
//   /Annots or naming it as /P), and fields left without widgets go, also
//   from the calculation order;
// - annotations of the remaining pages stop naming annotations of removed
//   pages (/IRT, /Popup, /Parent) and removed pages (/P).
// `pages` are the page tree's pages, in order. Throws MuPDF errors; what
// was cut until then stays cut.
void dropRemovedPageReferences(fz_context* ctx, pdf_document* doc, const std::vector<pdf_obj*>& pages,
                               const std::vector<pdf_obj*>& removed);

}  // namespace zelk
