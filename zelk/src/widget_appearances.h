#pragma once

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;

namespace zelk {

// Gives the form fields of the page the appearances the file leaves to its
// readers: every text and choice field when the form asks readers to build
// them (/NeedAppearances), and any field without one. The appearances
// become part of the document, so that a saved copy shows the values to
// every reader. Then brings the page's changed widgets up to date, list
// boxes with their chosen rows highlighted. Caller holds the file's lock.
void updateWidgetAppearances(fz_context* ctx, pdf_page* page);

// The same for every page that holds a widget; afterwards the form no
// longer asks readers to build its appearances. Caller holds the file's lock.
void buildMissingWidgetAppearances(fz_context* ctx, pdf_document* doc);

}  // namespace zelk
