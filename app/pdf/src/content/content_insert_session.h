#pragma once

#include <memory>

#include "base/src/logger.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/insert_session.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The pointer gesture of the content mode's tools: nothing is made before
// the release, where a text block takes the click point or the dragged
// rectangle, and an image is chosen with the open panel and placed centred
// on the click or the drag. The redaction tool makes nothing.
class ContentInsertSession : public TypedInsertSession<ContentBucket>, public Logging {
 public:
  // A release that only ends the selection: a drag smaller than this both
  // ways, after a press while an element was selected.
  static constexpr double kMinimumDrag = 4;
  // A clicked text block: from 4 left of and above the click, this wide,
  // with the height its text lays out to.
  static constexpr double kClickOffset = 4;
  static constexpr double kClickedTextWidth = 200;
  // An image keeps this far inside the page's edges.
  static constexpr double kImageMargin = 32;

  explicit ContentInsertSession(ContentBucket& bucket);

  // The box the document view shows over the rectangle the pointer spans
  // while it is down: light, thinly bordered in grey, the kind's label in
  // its middle.
  ui::WidgetRef placeholder() const;

  // The rectangle of an image of `pixels` placed centred on `centre` of a
  // page of `page` size: at most half the page in its longer direction and
  // at most its own pixel size, kept kImageMargin inside the page.
  static ui::Rect placeImage(ui::Size pixels, ui::Offset centre, ui::Size page);

 protected:
  ui::Future<void> onEnd() override;

 private:
  // The element made and inserted; none when nothing was.
  ui::Future<std::shared_ptr<PDFElement>> insert();
  ui::Future<std::shared_ptr<PDFElement>> insertImage(ui::Offset centre);
};

}  // namespace folivra
