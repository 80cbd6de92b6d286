/*
 * Turns a finished pointer gesture into a new text block or image on the page. On release, onEnd
 * drops a gesture that was too small, then insert makes the element for the active kind, hands it
 * to the bucket and returns it for selection. Images take a longer path: the open panel, a decode
 * on a background worker, then placeImage for the rectangle. Each of these waits can outlive the
 * bucket, so its lifetime token is tested before the bucket is used again.
 */
#include "pdf/src/content/content_insert_session.h"

#include <algorithm>

#include "base/src/background_worker.h"
#include "base/src/file_util.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/page.h"
#include "ui/painting/image.h"
#include "ui/widgets/box_widgets.h"
#include "ui/widgets/text.h"
#include "window.h"

namespace folivra {

namespace {

// Light enough to show the page through it.
constexpr ui::Color kPlaceholderFill{0x80FFFFFF};
constexpr double kPlaceholderLabelSize = 20;

const std::vector<std::string>& imageFileTypes() {
  static const std::vector<std::string> types{"jpeg", "jpg", "png", "gif", "jp2", "bmp"};
  return types;
}

}  // namespace

ContentInsertSession::ContentInsertSession(ContentBucket& bucket) : TypedInsertSession(bucket) {}

ui::WidgetRef ContentInsertSession::placeholder() const {
  const std::string label = activeType() ? activeType()->label : std::string();
  return ui::Container({
      .alignment = ui::Alignment::center(),
      .decoration = ui::BoxDecoration{.color = kPlaceholderFill,
                                      .border = ui::Border::all(ui::BorderSide{.color = ui::Colors::grey, .width = 1})},
      .child = ui::Text(label, {.style = {.color = ui::Colors::grey, .fontSize = kPlaceholderLabelSize},
                                .softWrap = false, .maxLines = 1}),
  });
}

ui::Future<void> ContentInsertSession::onEnd() {
  // Keeps the session alive across the wait, after which activeType() is still read.
  std::shared_ptr<InsertSession> self = shared_from_this();
  const ui::Rect dragged = placeholderRect();
  // A press on the page while an element was selected only ends that selection.
  if (!insertOnClick() && dragged.width() < kMinimumDrag && dragged.height() < kMinimumDrag) co_return;
  std::shared_ptr<PDFElement> element = co_await insert();
  if (!element) co_return;
  selectLater(element, activeType() == ContentTypes::text());
}

ui::Future<std::shared_ptr<PDFElement>> ContentInsertSession::insert() {
  std::shared_ptr<InsertSession> self = shared_from_this();
  std::weak_ptr<int> alive = bucket().lifetime();
  const ElementTypePtr& kind = activeType();
  std::shared_ptr<PDFElement> element;
  if (kind == ContentTypes::image()) {
    // A click has no dragged box to take a centre from, so the pointer position serves.
    const ui::Offset centre = insertOnClick() ? currentPosition() : placeholderRect().center();
    element = co_await insertImage(centre);
  } else if (kind == ContentTypes::text()) {
    ui::Rect rect = placeholderRect();
    if (insertOnClick()) {
      const ui::Offset at = currentPosition();
      // A click at (100, 50) gives a box from (96, 46), 200 wide and with no height yet.
      rect = ui::Rect::fromLTWH(at.dx - kClickOffset, at.dy - kClickOffset, kClickedTextWidth, 0);
    }
    element = bucket().createText(rect);
  }
  // The redaction tool, or an image not chosen or not readable: nothing.
  if (!element || alive.expired()) co_return nullptr;
  if (!co_await bucket().insert(element, this)) co_return nullptr;
  logDebug("Inserted: " + element->toString());
  co_return element;
}

// insert() holds the session while it awaits this, so only the bucket's lifetime needs watching
// here.
ui::Future<std::shared_ptr<PDFElement>> ContentInsertSession::insertImage(ui::Offset centre) {
  std::weak_ptr<int> alive = bucket().lifetime();
  OpenPanelOptions options;
  options.allowedFileTypes = imageFileTypes();
  const std::vector<std::string> chosen = co_await ApplicationWindow::instance().showOpenPanel(std::move(options));
  if (chosen.empty() || alive.expired()) co_return nullptr;
  // Only the first chosen file is used.
  const std::string path = chosen.front();
  // A large picture takes a while to read and decode: not on the loop.
  auto worker = std::make_shared<BackgroundWorker>();
  // Made before the wait: a temporary in the awaited call would be destroyed twice.
  std::function<ui::Image()> read = [path] { return ui::Image::fromFile(path); };
  const ui::Image image = co_await worker->run(std::move(read));
  if (alive.expired()) co_return nullptr;
  // Also protects placeImage, which divides by the pixel height and by the aspect.
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    Logger::captureErrorMessage("[content] the image file could not be decoded: " + redactPath(path));
    co_return nullptr;
  }
  const ui::Rect page = bucket().page().rect();
  const ui::Rect rect = placeImage(ui::Size(image.width(), image.height()), centre, ui::Size(page.width(), page.height()));
  co_return bucket().createImage(path, rect);
}

// For 1600 by 800 pixels on a 600 by 800 page, the aspect is 2, the width min(300, 1600) = 300 and
// the height 150. Centred on (50, 400), the left edge would be -100 and is raised to 32, while the
// top is 325.
ui::Rect ContentInsertSession::placeImage(ui::Size pixels, ui::Offset centre, ui::Size page) {
  const double aspect = pixels.width / pixels.height;
  double width = 0;
  double height = 0;
  if (aspect >= 1) {
    width = std::min(page.width / 2, pixels.width);
    height = width / aspect;
  } else {
    // Portrait images are limited by height instead: 300 by 600 pixels on that page become 200 by
    // 400.
    height = std::min(page.height / 2, pixels.height);
    width = aspect * height;
  }
  auto place = [](double middle, double extent, double room) {
    double start = std::max(middle - extent / 2, kImageMargin);
    // Tested last, so the far margin wins if both cannot be kept. With a centre at 590, an extent
    // of 300 and a room of 600, the start of 440 would end at 740, past 568, and becomes 268.
    if (start + extent > room - kImageMargin) start = room - kImageMargin - extent;
    return start;
  };
  const double left = place(centre.dx, width, page.width);
  const double top = place(centre.dy, height, page.height);
  return ui::Rect::fromLTWH(left, top, width, height);
}

}  // namespace folivra
