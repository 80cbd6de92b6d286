#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/painting/geometry.h"

namespace folivra {

class BucketBase;
class Document;
class ThumbData;

// One page's slot as the engine lays it out: its engine id and its
// rectangle in document space.
struct PageDimensions {
  std::int64_t id = 0;
  ui::Rect rect;
};

// One page of a document with its two element stores. The object stays
// the same while the engine keeps its page id, wherever the page moves.
class PDFPage {
 public:
  PDFPage(Document& document, const PageDimensions& dimensions);
  ~PDFPage();
  PDFPage(const PDFPage&) = delete;
  PDFPage& operator=(const PDFPage&) = delete;

  Document& document() const { return document_; }
  std::int64_t pageId() const { return pageId_; }
  const ui::Rect& rect() const { return rect_; }
  void setRect(const ui::Rect& rect) { rect_ = rect; }
  // The paper inside the slot, in page space (from the slot's corner).
  ui::Rect paperRect() const;

  // Raised whenever the file's thumbnail of the page's place no longer
  // shows it (moved, made after loading, rotated).
  int thumbVersion() const { return thumbVersion_; }
  // Once set, the thumbnail comes from the open document; never reset.
  bool thumbStale() const { return thumbStale_; }
  void markThumbStale() {
    ++thumbVersion_;
    thumbStale_ = true;
  }
  // The page's thumbnail in the window's brightness: rendered from the open
  // document once stale, else the file's thumbnail of its place.
  std::shared_ptr<ThumbData> thumb() const;

  bool hasAnnotations() const { return hasAnnotations_; }
  void markHasAnnotations() { hasAnnotations_ = true; }

  // The stores of the page's annotations and of its content.
  BucketBase& annotations() const { return *annotations_; }
  BucketBase& contents() const { return *contents_; }
  // The content store in the content mode, else the annotation store.
  BucketBase& activeBucket() const;
  // The paper in view pixels; empty while the document has no viewport.
  ui::Rect screenRect() const;

  // The page's index in its document; -1 once the document dropped it.
  int index() const;
  // "Page#2/17/Ann:false".
  std::string toString() const;

 private:
  Document& document_;
  std::int64_t pageId_;
  ui::Rect rect_;
  int thumbVersion_ = 0;
  bool thumbStale_ = false;
  bool hasAnnotations_ = false;
  std::unique_ptr<BucketBase> annotations_;
  std::unique_ptr<BucketBase> contents_;
};

}  // namespace folivra
