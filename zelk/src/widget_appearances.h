#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;
typedef struct pdf_annot pdf_annot;

namespace zelk {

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
bool buildMissingWidgetAppearances(fz_context* ctx, pdf_document* doc, AppearanceBuild& build, int pages);

// One row of a list box as this program draws it: the index of its option
// in /Opt and its top and bottom edges in points down from the box's top.
// Rows follow the field's font size.
struct ListBoxRow {
  size_t option = 0;
  float top = 0;
  float bottom = 0;
};

// The rows that show in a list box of `optionCount` options, from its top
// row (/TI) down while they fit. Caller inside fz_try.
std::vector<ListBoxRow> listBoxRows(fz_context* ctx, pdf_annot* widget, size_t optionCount);

// The export value of the list box row drawn `fromTop` points below the
// box's top; none off the rows and on an option without text. Caller
// inside fz_try.
std::optional<std::string> listBoxOptionAt(fz_context* ctx, pdf_annot* widget, float fromTop);

}  // namespace zelk
