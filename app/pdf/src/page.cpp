/*
 * Ties one page to its document: which element store is in use, where the page lies on screen, and
 * which thumbnail shows it. The page stores no index or mode of its own but asks the document and
 * editor each time, so moves and mode changes need no update here.
 */
#include "pdf/src/page.h"

#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/bucket.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/thumb.h"
#include "window.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_geometry.h"

namespace folivra {

PDFPage::PDFPage(Document& document, const PageDimensions& dimensions)
    : document_(document),
      pageId_(dimensions.id),
      rect_(dimensions.rect),
      annotations_(std::make_unique<AnnotationBucket>(*this)),
      contents_(std::make_unique<ContentBucket>(*this)) {}

// Defined here, where the bucket types are complete, as deleting through the unique pointers
// requires.
PDFPage::~PDFPage() = default;

BucketBase& PDFPage::activeBucket() const {
  return document_.editor().mode().isContent() ? *contents_ : *annotations_;
}

ui::Rect PDFPage::paperRect() const {
  return kPageInsets.deflateRect(ui::Rect::fromOffsetSize({}, rect_.size()));
}

ui::Rect PDFPage::screenRect() const {
  auto* viewport = dynamic_cast<PDFViewport*>(document_.editor().viewport());
  const int pageIndex = index();
  // A null viewport, one of another type and a page the document dropped all give an empty
  // rectangle.
  if (!viewport || pageIndex < 0) return {};
  return viewport->getPageScreenRect(pageIndex);
}

int PDFPage::index() const {
  const auto& pages = document_.pages();
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<ThumbData> PDFPage::thumb() const {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  bool dark = window && window->brightness() == Brightness::dark;
  // A stale page is looked up by itself, as its index no longer leads to its picture in the file.
  if (thumbStale_) return thumbService().getRAM(dark, *this);
  return thumbService().get(dark, document_.uri(), index());
}

std::string PDFPage::toString() const {
  return "Page#" + std::to_string(index()) + "/" + std::to_string(pageId_) +
         "/Ann:" + (hasAnnotations_ ? "true" : "false");
}

}  // namespace folivra
