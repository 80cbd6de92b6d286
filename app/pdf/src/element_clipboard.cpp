#include "pdf/src/element_clipboard.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "base/src/geometry_json.h"
#include "base/src/logger.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/channel.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "ui/foundation/utf.h"
#include "ui/painting/image.h"
#include "window.h"

namespace folivra {

using nlohmann::json;

namespace {

using ElementPtr = std::shared_ptr<PDFElement>;

// A text field of a clipboard item; "" when absent or not a text.
std::string textField(const json& item, const char* key) {
  auto found = item.find(key);
  return found != item.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isPositiveId(const json& value) {
  if (value.is_number_unsigned()) {
    const auto id = value.get<std::uint64_t>();
    return id > 0 && id <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  return value.is_number_integer() && value.get<std::int64_t>() > 0;
}

// A text block of the pasted text, centred on `topLeft`, without an insert session.
ui::Future<ElementPtr> addParagraph(ContentBucket& store, std::string text, ui::Offset topLeft) {
  const ui::Rect rect = ui::Rect::fromCenter(topLeft, pastedTextWidth(text), 0);
  ElementPtr element = store.createText(rect, text);
  if (!co_await store.insert(element)) co_return nullptr;
  co_return element;
}

ui::Future<ElementPtr> addAnnotationText(AnnotationBucket& store, std::string text, ui::Offset topLeft) {
  const ui::Rect rect = ui::Rect::fromCenter(topLeft, pastedTextWidth(text), 0);
  // Made before the wait: an initializer list inside the awaited call trips the compiler.
  AnnotationBucket::CreateOptions options{.initialProps = json{{"rect", rectToJson(rect)}, {"Contents", text}}};
  std::shared_ptr<Annotation> made =
      co_await store.createAndInsert(AnnotationTypes::text(), std::move(options));
  if (auto text = std::dynamic_pointer_cast<AnnotationText>(made)) co_await text->fitMadeText();
  co_return made;
}

ui::Future<ElementPtr> addImage(ContentBucket& store, std::string path, ui::Offset topLeft) {
  ElementPtr element = store.createImage(path, std::nullopt, topLeft);
  if (!co_await store.insert(element)) co_return nullptr;
  co_return element;
}

// The stamp takes the image's pixel size, so the file is decoded first,
// off the loop.
ui::Future<ElementPtr> addAnnotationImageStamp(AnnotationBucket& store, std::string path, ui::Offset topLeft) {
  std::weak_ptr<int> alive = store.lifetime();
  auto worker = std::make_shared<BackgroundWorker>();
  // Made before the wait: a temporary in the awaited call would be destroyed twice.
  std::function<ui::Image()> read = [path] { return ui::Image::fromFile(path); };
  const ui::Image image = co_await worker->run(std::move(read));
  if (alive.expired()) co_return nullptr;
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    Logger::captureException("[editor] the pasted image could not be decoded: " + redactPath(path), "");
    co_return nullptr;
  }
  const ui::Rect rect = ui::Rect::fromCenter(topLeft, image.width(), image.height());
  co_return co_await store.insertImageStamp(path, rect);
}

}  // namespace

std::string privateClipboardReference(const PDFElement& element) {
  nlohmann::ordered_json reference{{"documentId", element.editor().document().documentId()},
                                   {"pageId", element.page().pageId()},
                                   {"id", element.id()},
                                   {"domain", element.domain()}};
  return reference.dump();
}

bool isUsablePrivateReference(const json& reference) {
  if (!reference.is_object()) return false;
  for (const char* key : {"documentId", "pageId", "id"}) {
    auto found = reference.find(key);
    if (found == reference.end() || !isPositiveId(*found)) return false;
  }
  const std::string domain = textField(reference, "domain");
  return domain == kAnnotationDomain || domain == kContentDomain;
}

double pastedTextWidth(std::string_view text) {
  const std::size_t length = ui::utf16Length(text);
  if (length < 30) return 120;
  if (length < 50) return 200;
  return 360;
}

ui::Offset commandPastePoint(const ui::Rect& viewRect, int across, int down) {
  const ui::Offset centre = viewRect.center();
  return ui::Offset(centre.dx + across - 100, centre.dy + down - 90);
}

ui::Future<void> copyElementToClipboard(ElementPtr element) {
  json items = json::array();
  const std::string format = element->clipboardFormat();
  std::optional<std::string> imageFile;
  if (format == "image/*") {
    imageFile = co_await element->copy();
    if (imageFile) items.push_back(json{{"format", "image/*"}, {"url", *imageFile}});
  } else if (format == "text") {
    std::optional<std::string> text = co_await element->copy();
    items.push_back(json{{"format", "text"}, {"data", text.value_or(element->type()->label)}});
  }
  // The page, and with it the reference, may have gone while the text was fetched.
  if (element->canCut() && element->storeAlive() && element->id() > 0)
    items.push_back(json{{"format", kPrivateClipboardFormat}, {"data", privateClipboardReference(*element)}});
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!imageFile) {
    if (window) window->writeClipboard(std::move(items));
    co_return;
  }
  // The host takes the image's bytes with the items. The file, the image in
  // the clear (a protected document's too), is no one's after that.
  if (window) co_await window->writeClipboardAndWait(std::move(items));
  auto worker = std::make_shared<BackgroundWorker>();
  // Named first: a lambda made inside the awaited call would be destroyed twice.
  std::function<bool()> remove = [path = *imageFile] {
    std::error_code ignored;
    return std::filesystem::remove(path, ignored);
  };
  co_await worker->run(std::move(remove));
}

ui::Future<void> pasteClipboardAt(Editor& editor, ui::Offset globalPoint) {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  std::weak_ptr<int> editorAlive = editor.lifetime();
  const std::vector<json> items = co_await window->readClipboard(false);
  if (editorAlive.expired()) co_return;
  PDFPage* page = editor.getPageAtGlobalOffset(globalPoint);
  auto* viewport = dynamic_cast<PDFViewport*>(editor.viewport());
  // The page lookup goes by height alone; a point beside the page or in
  // the gap above it would put the element where no one sees it.
  const ui::Offset documentPoint = viewport ? viewport->globalToDocument(globalPoint) : ui::Offset();
  if (!page || !viewport || !page->rect().contains(documentPoint)) {
    Logger::debug("Invalid page at: " + toString(globalPoint), "Editor");
    co_return;
  }
  const ui::Offset topLeft = PDFViewport::documentToPage(documentPoint, *page);
  const Mode& mode = editor.mode();
  const bool inContent = mode.isContent();
  BucketBase& store = inContent ? page->contents() : page->annotations();
  std::weak_ptr<int> alive = store.lifetime();
  const std::int64_t pageId = page->pageId();
  const std::string domain = mode.isNone() ? std::string(kAnnotationDomain) : mode.domain();

  std::optional<std::string> failure;
  for (const json& item : items) {
    if (textField(item, "format") != kPrivateClipboardFormat) continue;
    auto data = item.find("data");
    if (data == item.end() || !data->is_string()) continue;
    json reference = json::parse(data->get<std::string>(), nullptr, false);
    if (reference.is_discarded()) continue;
    if (!isUsablePrivateReference(reference)) {
      // Not echoed: another program wrote it, and writing out a deeply
      // nested value would overflow the stack.
      failure = "not a page element reference";
      continue;
    }
    PDFChannel* channel = editor.channel();
    if (!channel) co_return;
    // Only the checked fields travel on: the rest is unchecked, and a deeply
    // nested value would overflow the stack on its way to the engine.
    json request{{"_name", "/Paste"},
                 {"domain", domain},
                 {"pageId", pageId},
                 {"topLeft", offsetToJson(topLeft)},
                 {"data",
                  {{"documentId", reference["documentId"]},
                   {"pageId", reference["pageId"]},
                   {"id", reference["id"]},
                   {"domain", reference["domain"]}}}};
    PostOptions options{.handler = "PASTE", .reportFailure = false};
    NativeMessagePtr reply = co_await channel->post(std::move(request), std::move(options));
    if (alive.expired()) co_return;
    if (!reply->success()) {
      failure = reply->toString();
      continue;
    }
    const json& id = (*reply)["id"];
    if (isPositiveId(id)) {
      ElementPtr pasted = co_await store.didFinishPasting(id.get<std::int64_t>());
      if (alive.expired()) co_return;
      co_await editor.select(std::move(pasted));
      co_return;
    }
    Logger::warn("[editor] /Paste 成功但没有有效 id: " + reply->toString(), "Editor");
  }
  if (failure) Logger::warn("Private paste failed! " + *failure, "Editor");

  ElementPtr made;
  for (const json& item : items) {
    const std::string format = textField(item, "format");
    ElementPtr element;
    const bool isText = format == "text";
    if (!isText && !format.starts_with("image")) continue;
    const std::string value = textField(item, isText ? "data" : "url");
    if (inContent && isText) {
      element = co_await addParagraph(static_cast<ContentBucket&>(store), value, topLeft);
    } else if (inContent) {
      element = co_await addImage(static_cast<ContentBucket&>(store), value, topLeft);
    } else if (isText) {
      element = co_await addAnnotationText(static_cast<AnnotationBucket&>(store), value, topLeft);
    } else {
      element = co_await addAnnotationImageStamp(static_cast<AnnotationBucket&>(store), value, topLeft);
    }
    if (alive.expired()) co_return;
    if (element) made = std::move(element);
  }
  if (failure && !made) Logger::error("粘贴失败:私有项还原不了,公共格式也没有可用的。" + *failure);
  co_await editor.select(std::move(made));
}

}  // namespace folivra
