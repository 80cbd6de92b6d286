#pragma once

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;

namespace zelk {

class PdfFile;

// Gives the page's text and choice fields that draw nothing (no appearance,
// or an empty one) appearances built from their values, list boxes with
// their chosen rows highlighted; the appearances become part of the
// document, so that a saved copy shows the values to every reader. The
// file's own appearances stay, as do those of rich-text and formatted
// fields and of buttons. Then brings the page's changed widgets up to date.
// True when every widget of the page has an appearance this program built
// or a button's own. Caller holds the file's lock.
bool updateWidgetAppearances(fz_context* ctx, pdf_page* page);

// How far a pass over the document's pages has come.
struct AppearanceBuild {
  int nextPage = -1;  // -1: not started
  int pageCount = 0;
  bool formAsks = false;
  bool allBuilt = true;
};

// The same for the next `pages` pages of the document; true when the pass
// is over. A form that asks readers to build its appearances
// (/NeedAppearances) stops asking only when every widget's appearance was
// built. Caller holds the file's lock.
bool buildMissingWidgetAppearances(fz_context* ctx, PdfFile& file, AppearanceBuild& build, int pages);

}  // namespace zelk
