/*
 * Turns engine records into text and image elements, and makes new elements for insertion. A
 * loaded record passes through decodeType, which settles its kind, and then createInternal, which
 * picks the class; the create methods instead assemble the props a new element starts with.
 * Elements are built with a reference to this bucket, and inserting a new one is left to the
 * caller.
 */
#include "pdf/src/content/content_bucket.h"

#include <algorithm>

#include "base/src/geometry_json.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_insert_session.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/page.h"
#include "ui/foundation/utf.h"

namespace folivra {

using nlohmann::json;

namespace {

// A new block wraps within the paper: one that would reach past a side is
// moved in, and none is wider than the paper, so that no line of it runs
// off the page.
ui::Rect withinPaperAcross(const ui::Rect& rect, const ui::Rect& paper) {
  // Without a paper width there is nothing to fit into, so the rectangle stays as given; written
  // as a negation, the test also catches NaN.
  if (!(paper.width() > 0)) return rect;
  const double width = std::min(rect.width(), paper.width());
  // On paper from 0 to 600, a block at 500 and 200 wide moves to 400. The width was capped first,
  // so the upper bound cannot fall below the lower one, which std::clamp requires.
  const double left = std::clamp(rect.left, paper.left, paper.right - width);
  return ui::Rect::fromLTWH(left, rect.top, width, rect.height());
}

}  // namespace

ContentBucket::ContentBucket(PDFPage& page) : Bucket<PDFElement>(page, kContentDomain) {}

ElementTypePtr ContentBucket::decodeType(const json& props) {
  // The object test comes first because value() throws on any other JSON type.
  const json type = props.is_object() ? props.value("type", json()) : json();
  return ContentType::from(type.is_string() ? type.get<std::string>() : std::string());
}

std::shared_ptr<PDFElement> ContentBucket::createInternal(const ElementTypePtr& kind, json props) {
  if (kind == ContentTypes::image()) return std::make_shared<ContentImage>(*this, std::move(props));
  return std::make_shared<ContentText>(*this, std::move(props));
}

std::shared_ptr<PDFElement> ContentBucket::makeElement(const json& record) {
  ElementTypePtr kind = decodeType(record);
  if (!kind) {
    // The engine lists only content kinds; one it does not must not keep
    // the rest of the page away.
    const json type = record.value("type", json());
    Logger::captureErrorMessage("[content] record " + record.value("id", json()).dump() + " of no content kind (" +
                                type.dump() + ") skipped");
    return nullptr;
  }
  return createInternal(kind, record);
}

ui::Future<void> ContentBucket::loadImpl() {
  // The bucket may be destroyed during the wait; the token is checked before page() is used again.
  std::weak_ptr<int> alive = lifetime();
  co_await BucketBase::loadImpl();
  if (alive.expired()) co_return;
  co_await page().annotations().ensureLoaded();
}

std::shared_ptr<ContentText> ContentBucket::createText(const ui::Rect& rect, const std::optional<std::string>& text) {
  json codes = json::array();
  // One number per UTF-16 code unit, so a character beyond U+FFFF gives two: U+1F600 becomes 55357
  // and 56832.
  if (text)
    for (char16_t unit : ui::utf8ToUtf16(*text)) codes.push_back(static_cast<int>(unit));
  json props{{"rect", rectToJson(withinPaperAcross(rect, page().paperRect()))},
             {"type", ContentTypes::text()->type},
             {"codes", std::move(codes)}};
  return std::make_shared<ContentText>(*this, std::move(props));
}

std::shared_ptr<ContentImage> ContentBucket::createImage(const std::string& filePath, std::optional<ui::Rect> rect,
                                                         std::optional<ui::Offset> topLeft) {
  json props{{"type", ContentTypes::image()->type}, {"filePath", filePath}};
  // A given topLeft wins over rect; with neither, a default rectangle is written.
  if (topLeft)
    props["topLeft"] = offsetToJson(*topLeft);
  else
    props["rect"] = rectToJson(rect.value_or(ui::Rect{}));
  return std::make_shared<ContentImage>(*this, std::move(props));
}

std::shared_ptr<InsertSession> ContentBucket::createInsertSession() {
  return std::make_shared<ContentInsertSession>(*this);
}

}  // namespace folivra
