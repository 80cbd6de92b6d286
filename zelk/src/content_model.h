#pragma once

// MuPDF's headers: include only from sources that use MuPDF themselves.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page_overlay.h"
#include "page_space.h"
#include "paragraph_fonts.h"
#include "paragraph_model.h"
#include "text_paint.h"

namespace zelk {

// A text block as the paragraph editor holds it once loaded. Geometry in
// page units from the block's top-left corner, which stays where it is.
struct ParagraphState {
  ParagraphText original;  // as first loaded; for an inserted block, as inserted
  ParagraphText text;
  ParagraphHistory history;
  bool inserted = false;   // the application added the block
  std::optional<ParagraphText> resizeFrom;  // the block when a resize drag began
  // What the page's content stream holds of the block: its own text when
  // none, else the text last written, as these runs over this box.
  std::optional<ParagraphText> written;
  std::vector<PageOverlay::Run> writtenRuns;
  fz_rect writtenBox{};
  TextPaint paint;  // how the block's text is painted: its first letter's paint
  // Code units at which the page's own lines of the block start.
  std::vector<int> pageLineStarts;
  // Where the block stood before the edits in a row just made widened it
  // for their text: MuPDF page x (points) and width (page units).
  struct Span {
    double left = 0, width = 0;
  };
  std::optional<Span> widenedFrom;

  // The block differs from the page's own text.
  bool changed() const { return inserted || text != original; }
  // The page's content stream lacks the block as it is now: frames draw it
  // from this model until it is written.
  bool pending() const { return changed() ? written != text : written.has_value(); }
  // The page's content draws the block's own text, in the page's lines.
  bool asOnPage() const { return !changed() && !written; }
};

// One element of a page's own content: a paragraph of text, or one image
// placement. Geometry is in MuPDF page coordinates (points, y down).
struct ContentElement {
  enum class Kind { text, image };

  int key = 0;  // unique in the document; the element store knows the element by it
  Kind kind = Kind::text;
  bool deleted = false;

  // Text: its lines, as the page shows them.
  std::vector<fz_rect> lines;
  // Its lines run up or down the page as shown, not across it: text upright
  // in the content of a page that /Rotate turns a quarter.
  bool vertical = false;
  // The origins (on the baseline) of the page's glyphs that make up the
  // block as read: a block written anew or deleted takes these from the
  // page's content, and no glyph of another block that its lines overlap.
  std::vector<fz_point> glyphs;
  uint32_t colour = 0xff000000;  // ARGB of the first character
  std::string face;               // of the first character, without a subset prefix
  double fontSize = 0;            // points
  // The characters as the page shows them, in reading order, the lines of
  // the block joined into one text: a word hyphenated at a line end whole,
  // Chinese and Japanese lines without a blank, others with a space.
  struct SourceChar {
    int c = 0;  // a code point
    std::string face;
    float size = 0;  // points
    uint32_t colour = 0xff000000;
    float advance = 0;  // points
    SharedFont font;
    fz_point origin{};  // of its glyph, on the baseline
    TextPaint paint;
  };
  std::vector<SourceChar> chars;
  // Where each of `lines` starts in `chars`: until the block is edited the
  // page shows it broken there, which a layout of its own need not repeat
  // (a word hyphenated at a line end joins whole and may no longer fit).
  std::vector<size_t> lineStarts;
  // How the lines stand in the block: "left", "center" or "right", the
  // lines but the last spread to the full width, and how far (points) the
  // first line starts right of the others; less than 0 when the others
  // start right of it (a hanging indent).
  std::string alignment = "left";
  bool justified = false;
  double firstIndent = 0;
  // The box (page coordinates) the block was written in when the page's
  // content records it with the block: its lines' extent may be narrower.
  std::optional<fz_rect> writtenFrame;
  std::shared_ptr<ParagraphState> paragraph;  // once loaded
  std::optional<fz_rect> laidOut;             // the block's box once its layout replaces the page's

  // Image: the ordinal of its placement among the page's placements in
  // content order; -1 for an image the application inserted.
  int ordinal = -1;
  fz_matrix placement = fz_identity;  // unit square to page coordinates, as the content has it
  std::optional<fz_rect> clip;        // the box of the clip around it in the content
  fz_matrix edit = fz_identity;       // moves, scales and turns since loading
  std::optional<fz_rect> crop;        // the application's crop, after the edit
  std::shared_ptr<fz_image> image;    // its pixels
  int imageObject = 0;                // the XObject drawn when the placement is redrawn
  bool replaced = false;              // imageObject holds pixels other than the content's
  bool pixelsDropped = false;         // pixels the application added were given up for others
  double degrees = 0;                 // total turn the application applied
  std::optional<fz_rect> frame;       // F: the rectangle last reported or received

  bool edited() const;
  // The visible part: the placement after the edit, within the clip and crop.
  fz_rect bounds() const;
};

// The content model of one page: its elements as read from the content
// stream when first needed, with the edits made since. The page's content
// is rebuilt from the content as read and the edits, so that undoing an
// edit (an undelete) gives back the content exactly.
class PageContent {
 public:
  ~PageContent();
  PageContent(const PageContent&) = delete;
  PageContent& operator=(const PageContent&) = delete;

  // Reads the page's elements; `nextKey` numbers them. Null when the page
  // cannot be read. Caller holds the file's lock.
  static std::unique_ptr<PageContent> read(fz_context* ctx, pdf_document* doc, int pageIndex, int& nextKey);

  std::vector<ContentElement>& elements() { return elements_; }
  // The page turned since its content was read (`ctm` is its user space to
  // page coordinates now): the elements' geometry follows.
  void followPageTransform(fz_matrix ctm);
  ContentElement* find(int key);
  // Writes the content as read, changed by the edits, into the page's
  // content stream. False when MuPDF fails; the page then keeps its
  // previous content.
  bool rebuild(fz_context* ctx, pdf_document* doc, int pageIndex);
  // A copy of the page now draws what the last rebuild wrote: the stream
  // and the objects it drew are the copy's from here on, and the next
  // rebuild of this page writes objects of its own.
  void leaveRebuiltToCopy();
  // Something the page showed was taken out: a text block of its own
  // deleted or written anew, an image deleted or given other pixels. An
  // appending save would keep it in the file, in the page's previous content
  // stream or as an inserted image's own object.
  bool removesContent() const;

 private:
  PageContent() = default;
  std::vector<ContentElement> elements_;
  fz_matrix ctm_ = fz_identity;   // the page's user space to page coordinates of the geometry
  pdf_obj* contents_ = nullptr;   // the page's /Contents as read
  pdf_obj* resources_ = nullptr;  // and its /Resources
  // The stream every rebuild writes the page's content into, made by the
  // first: edits replace its data rather than leave a copy per edit behind.
  // No other page draws it: reorganising takes it away when it copies the
  // page.
  pdf_obj* rebuiltContents_ = nullptr;
  // The objects the last rebuild made for the page's resources: the copies
  // of its forms and the fonts of its written text, made anew by every
  // rebuild.
  std::vector<int> rebuiltObjects_;
};

// The content models of a document's pages, by page object number, so that
// they follow their pages through reorganisation.
class ContentStore {
 public:
  // Null when the page cannot be read. Caller holds the file's lock.
  PageContent* page(fz_context* ctx, pdf_document* doc, int pageIndex);
  // The model of the page object, when it was read; null otherwise.
  PageContent* known(int pageObject) const {
    const auto found = pages_.find(pageObject);
    return found == pages_.end() ? nullptr : found->second.get();
  }
  // The page object was copied with its content (see leaveRebuiltToCopy).
  void pageCopied(int pageObject) {
    if (PageContent* content = known(pageObject)) content->leaveRebuiltToCopy();
  }
  // A key for an element the application adds.
  int newKey() { return nextKey_++; }
  // Some page's content lost a part (PageContent::removesContent). Caller
  // holds the file's lock.
  bool removesContent() const;
  // Drops every model (before the document goes). Caller holds the lock.
  void clear() { pages_.clear(); }

 private:
  int nextKey_ = 1;
  std::map<int, std::unique_ptr<PageContent>> pages_;
};

// The record of an element as the application reads it, without "id".
Json contentRecord(const ContentElement& element, const PageSpace& space);

// Shares a MuPDF image; the reference is dropped on whichever thread lets go last.
std::shared_ptr<fz_image> shareImage(fz_context* ctx, fz_image* image);

}  // namespace zelk
