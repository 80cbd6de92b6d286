#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_page pdf_page;
typedef struct pdf_annot pdf_annot;
typedef struct pdf_obj pdf_obj;
// For the layout's type, which has no name to declare; only drawing code
// includes this header.
#include <mupdf/fitz.h>

namespace zelk {

class PdfFile;

// The field of the widget that holds its value: the value is inherited.
// Null when none does. A bounded walk: a malformed field tree may loop.
pdf_obj* valueHolder(fz_context* ctx, pdf_obj* widget);

// Gives the page's text and choice fields that draw nothing (no appearance,
// or an empty one) appearances built from their values, list boxes with
// their chosen rows highlighted, and the states of check boxes and radio
// buttons that draw nothing plain ones; the appearances become part of the
// document, so that a saved copy shows the values to every reader. The
// file's own appearances stay, as do those of rich-text and formatted
// fields. Then brings the page's changed widgets up to date. A combo box
// is drawn with the name its /Opt pairs with its value, except the one
// being typed into, the widget object `typedObject` (0: none).
// True when every widget of the page has an appearance this program built
// or a button's own. Caller holds the file's lock.
bool updateWidgetAppearances(fz_context* ctx, pdf_page* page, int typedObject = 0);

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

// The same for pages that joined the document after it loaded, by their
// indexes. The form's request to readers stays. Caller holds the file's
// lock; never throws.
void buildWidgetAppearancesOfPages(fz_context* ctx, pdf_document* doc, const std::vector<int>& indexes);

// Gives the page's password fields appearances of their values masked, as
// updateWidgetAppearances does, leaving every other widget as it is:
// every picture of a page is drawn after it, also of a page that pass did
// not reach yet, or of a file opened only for its pictures. Caller holds
// the file's lock; never throws.
void maskPasswordFields(fz_context* ctx, pdf_page* page);

// Whether the widget or field belongs to a text field flagged as a
// password field: its value is shown masked, never copied, and never
// written to a file. Throws MuPDF's errors.
bool isPasswordField(fz_context* ctx, pdf_obj* field);

// The form's default-resource font of that name; null for none or no name.
pdf_obj* formFontNamed(fz_context* ctx, pdf_document* doc, const char* fontName);

// Whether the widget is drawn turned inside its box (/MK /R). MuPDF draws
// such a widget, but lays out its text and rows elsewhere than it draws
// them. Throws MuPDF's errors.
bool isTurnedInItsBox(fz_context* ctx, pdf_obj* widget);

// The password field's value laid out as it is drawn, one mask character
// for each of the value's characters; `valueOffsets` gets, for each byte
// of the masked text and its end, the byte offset in the value (none for an
// empty field, laid out as it is). Null when the layout failed. Throws
// MuPDF's errors.
fz_layout_block* layOutMaskedValue(fz_context* ctx, pdf_annot* widget, std::vector<size_t>& valueOffsets);

// The values of the document's password fields, and the appearances of
// their widgets, taken out while the document is written: such values are
// kept for the session only. Put back by the destructor, which leaves the
// objects as they were.
class WithheldPasswords {
 public:
  // Never throws: a broken field tree withholds what was found in it.
  WithheldPasswords(fz_context* ctx, pdf_document* doc);
  ~WithheldPasswords();
  WithheldPasswords(const WithheldPasswords&) = delete;
  WithheldPasswords& operator=(const WithheldPasswords&) = delete;

 private:
  struct Part {
    pdf_obj* owner = nullptr;  // kept
    pdf_obj* value = nullptr;  // kept
    bool appearance = false;   // /AP, else /V
  };
  fz_context* ctx_;
  std::vector<Part> parts_;
};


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

// Moves a list box's top row (/TI) so that its first chosen row shows
// whole: a choice made with the keys beyond the rows in sight shows in the
// box, for this program and for every reader of the saved file. Caller
// inside fz_try.
void scrollListBoxToChoice(fz_context* ctx, pdf_annot* widget);

}  // namespace zelk
