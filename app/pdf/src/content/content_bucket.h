#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "pdf/src/bucket.h"
#include "pdf/src/element.h"

namespace folivra {

class ContentImage;
class ContentText;
class InsertSession;

// The page's own content, text blocks and images: every record of a content
// kind becomes an element ("Redact" a text block); a record of no content
// kind is reported and skipped, and the rest of the page loads. A load ends
// once the page's annotations have loaded too, since links lie above the
// content (see getElementAtPointNow).
class ContentBucket : public Bucket<PDFElement> {
 public:
  explicit ContentBucket(PDFPage& page);

  // The content kind of a record's "type"; none for any other.
  static ElementTypePtr decodeType(const nlohmann::json& props);
  // An image for the image kind, a text block for any other.
  std::shared_ptr<PDFElement> createInternal(const ElementTypePtr& kind, nlohmann::json props);

  // A new text block over `rect` (page space), moved or narrowed across to
  // lie within the paper, with `text` (UTF-8), or empty; not yet inserted.
  std::shared_ptr<ContentText> createText(const ui::Rect& rect, const std::optional<std::string>& text = std::nullopt);
  // A new image of the file, filling `rect`, else with its left-top corner
  // at `topLeft` in the engine's size; not yet inserted.
  std::shared_ptr<ContentImage> createImage(const std::string& filePath, std::optional<ui::Rect> rect = std::nullopt,
                                            std::optional<ui::Offset> topLeft = std::nullopt);
  // The session for a press on this page in the content mode.
  std::shared_ptr<InsertSession> createInsertSession();

 protected:
  ui::Future<void> loadImpl() override;
  std::shared_ptr<PDFElement> makeElement(const nlohmann::json& record) override;
};

}  // namespace folivra
