#include "pdf/src/content/content_bucket.h"

#include "base/src/geometry_json.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_insert_session.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/page.h"
#include "ui/foundation/utf.h"

namespace folivra {

using nlohmann::json;

ContentBucket::ContentBucket(PDFPage& page) : Bucket<PDFElement>(page, kContentDomain) {}

ElementTypePtr ContentBucket::decodeType(const json& props) {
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
  std::weak_ptr<int> alive = lifetime();
  co_await BucketBase::loadImpl();
  if (alive.expired()) co_return;
  co_await page().annotations().ensureLoaded();
}

std::shared_ptr<ContentText> ContentBucket::createText(const ui::Rect& rect, const std::optional<std::string>& text) {
  json codes = json::array();
  if (text)
    for (char16_t unit : ui::utf8ToUtf16(*text)) codes.push_back(static_cast<int>(unit));
  json props{{"rect", rectToJson(rect)}, {"type", ContentTypes::text()->type}, {"codes", std::move(codes)}};
  return std::make_shared<ContentText>(*this, std::move(props));
}

std::shared_ptr<ContentImage> ContentBucket::createImage(const std::string& filePath, std::optional<ui::Rect> rect,
                                                         std::optional<ui::Offset> topLeft) {
  json props{{"type", ContentTypes::image()->type}, {"filePath", filePath}};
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
