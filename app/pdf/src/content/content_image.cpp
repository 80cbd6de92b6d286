#include "pdf/src/content/content_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/src/file_util.h"
#include "base/src/geometry_json.h"
#include "base/src/matrix.h"
#include "base/src/path_util.h"
#include "base/src/undo_manager.h"
#include "pdf/src/document.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/draggable_area_list.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

using nlohmann::json;

namespace {

// The names of a crop's areas: the body first, then the four corners.
const std::vector<std::string>& cropAreaNames() {
  static const std::vector<std::string> names{"none", "topLeft", "topRight", "bottomLeft", "bottomRight"};
  return names;
}

// The rectangle turned by quarter turns about `centre` as the engine turns
// an image: counter-clockwise as seen for a positive count.
ui::Rect turnedQuarters(ui::Rect rect, ui::Offset centre, int quarters) {
  for (int turn = ((quarters % 4) + 4) % 4; turn > 0; --turn) {
    rect = ui::Rect::fromLTRB(centre.dx + rect.top - centre.dy, centre.dy - (rect.right - centre.dx),
                              centre.dx + rect.bottom - centre.dy, centre.dy - (rect.left - centre.dx));
  }
  return rect;
}

}  // namespace

ContentImage::ContentImage(BucketBase& bucket, json props)
    : ContentElement(ContentTypes::image(), bucket, std::move(props)) {}

ui::Rect ContentImage::rect() const { return cropRegion_ ? *cropRegion_ : ContentElement::rect(); }

ui::Future<void> ContentImage::setRect(const ui::Rect& rect) {
  if (!cropRegion_) {
    // Uncropped, the whole image is the visible part: the whole rectangle
    // follows every move, so that a later crop maps the image where it is.
    fullRect_ = rect;
    return ContentElement::setRect(rect);
  }
  if (!fullRect_) fullRect_ = ContentElement::rect();
  Matrix transform;
  transform.matchRects(rect, *cropRegion_);
  const ui::Rect mapped = transform.transformRect(*fullRect_);
  cropRegion_ = rect;
  fullRect_ = mapped;
  return ContentElement::setRect(mapped);
}

void ContentImage::onAttributeChanged(Attribute attribute) {
  if (attribute != Attribute::rect || !fullRect_) return;
  const ui::Rect whole = ContentElement::rect();
  if (whole == *fullRect_) return;
  // The engine maps the picture and its clip from the old whole box to the
  // new one; the visible part has to land where the engine draws it.
  if (cropRegion_) {
    Matrix transform;
    transform.matchRects(whole, *fullRect_);
    cropRegion_ = transform.transformRect(*cropRegion_);
  }
  fullRect_ = whole;
}

void ContentImage::startCrop() {
  if (!cropRegion_) cropRegion_ = ContentElement::rect();
  croppingRect_ = cropRegion_;
  editor().startEditSelectedElement();
}

ui::Rect ContentImage::croppingRect() const {
  if (croppingRect_) return *croppingRect_;
  return rect();
}

void ContentImage::setCroppingRect(const ui::Rect& rect) {
  const ui::Rect clipped = rect.intersect(cropRegion_ ? *cropRegion_ : ContentElement::rect());
  // A handle dragged onto or past the opposite edge would leave nothing of
  // the image (or an inverted region for the engine): the crop stays as it was.
  if (!(clipped.width() > 0 && clipped.height() > 0)) return;
  croppingRect_ = clipped;
  notifyListeners();
}

ui::Rect ContentImage::croppingScreenRect() const {
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame()) return {};
  return viewport->pageToViewportRect(croppingRect(), page());
}

const std::vector<std::shared_ptr<DraggableArea>>& ContentImage::cropHandles() {
  const ui::Rect on = croppingRect();
  for (const std::string& name : cropAreaNames())
    placeDraggableArea(cropHandles_, DraggableArea::create(name, on, page(), kCropHandlePadding, kCropHandleRadius));
  return cropHandles_;
}

std::shared_ptr<DragSession> ContentImage::createCropDragSession(std::shared_ptr<DraggableArea> area) {
  std::weak_ptr<PDFElement> weak = weak_from_this();
  auto follow = [weak](DragSession& session) {
    if (auto self = std::static_pointer_cast<ContentImage>(weak.lock())) self->setCroppingRect(session.rect());
  };
  return DragSession::create(std::move(area), follow, [](DragSession&) {}, follow, croppingRect());
}

void ContentImage::cancelCrop() {
  croppingRect_.reset();
  ui::unawaited(editor().endEditSelectedElement(), "ContentImage.cancelCrop");
}

ui::Future<void> ContentImage::submitCrop() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (croppingRect_) cropRegion_ = croppingRect_;
  co_await editor().endEditSelectedElement();
  if (!storeAlive() || !cropRegion_) co_return;
  resetDraggableAreas();
  json delta{{"cropRegion", rectToJson(*cropRegion_)}};
  co_await updateAndCommit(std::move(delta));
  notifyListeners();
}

ui::Future<void> ContentImage::rotate(int degrees) {
  std::shared_ptr<PDFElement> self = shared_from_this();
  // The opposite turn about the same centre puts the image back in the box
  // it had, so that undoing a move made before the turn finds the box it
  // moved rather than squeezing the turned picture into it.
  pushUndoStep("Rotate", [degrees](ContentImage& image) { return image.rotate(-degrees); });
  rotation_ += degrees;
  const int total = rotation_;
  // The engine turns the whole image about the centre of its whole box.
  const ui::Offset centre = ContentElement::rect().center();
  json delta{{"degrees", total}};
  co_await updateAndCommit(std::move(delta));
  // Only a turn the engine made changes the boxes; a second press may
  // already have raised the running total.
  if (props().value("degrees", json()) == total) {
    // The whole box is the one the engine reported, cropped or not, so that
    // a later crop and move map the image as it now stands.
    fullRect_ = ContentElement::rect();
    if (cropRegion_) {
      // The visible part turns with it.
      cropRegion_ = turnedQuarters(*cropRegion_, centre, degrees / 90);
      resetDraggableAreas();
    }
  }
  // A quarter turn gives the image a new box: the selection drawn around
  // it follows only when told.
  notifyListeners();
}

ui::Future<void> ContentImage::replace(std::string path) {
  std::shared_ptr<PDFElement> self = shared_from_this();
  // The engine keeps no earlier picture: the one being replaced is kept in a
  // file of its own, from which an undo puts it back.
  std::shared_ptr<const std::string> earlier = co_await keepPicture();
  if (earlier) {
    pushUndoStep("Replace", [earlier](ContentImage& image) { return image.replace(*earlier); });
  } else {
    logWarn("[ContentImage] the replaced picture could not be kept for an undo: " + debugText());
  }
  json delta{{"filePath", path}};
  co_await updateAndCommit(std::move(delta));
}

void ContentImage::pushUndoStep(const std::string& action,
                                std::function<ui::Future<void>(ContentImage&)> inverse) {
  if (!storeAlive()) return;
  std::weak_ptr<PDFElement> weak = weak_from_this();
  editor().undoManager().push(action + " " + logTag(), [weak, inverse = std::move(inverse)] {
    auto image = std::static_pointer_cast<ContentImage>(weak.lock());
    if (!image || !image->storeAlive()) return ui::Future<void>::fromValue();
    return inverse(*image);
  });
}

ui::Future<bool> ContentImage::exportTo(std::string path) {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (!storeAlive()) co_return false;
  json request{{"_name", "/Export"}, {"filePath", path}, {"id", id()}, {"pageId", page().pageId()}, {"saveAsBMP", false}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  // Only a file the engine says it wrote completely, and that holds
  // something, is the image: a reply without an explicit success is none,
  // and an empty file may be a reservation the engine never wrote.
  const json& success = (*reply)["_success"];
  if (success == true && holdsWrittenFile(path)) co_return true;
  logWarn("[ContentImage] /Export failed: " + debugText() + " " + reply->toString());
  co_return false;
}

ui::Future<std::optional<std::string>> ContentImage::copy() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  std::string path = generateUniqueTemporaryPath(".png");
  if (!co_await exportTo(path)) {
    // The reservation, or whatever a failed export left, is no one's.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    co_return std::nullopt;
  }
  co_return path;
}

ui::Future<std::shared_ptr<const std::string>> ContentImage::keepPicture() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (!storeAlive()) co_return nullptr;
  // A protected document's pictures stay off the disk, as its page pictures do.
  const std::optional<std::string> path = generatePicturePath(!page().document().uri().password.empty());
  if (!path) co_return nullptr;
  // Whoever holds the last reference, an undo or redo step, is the file's
  // only user: the file goes with it, when the step has run or is dropped
  // (a new edit, the tab's close); the run's end takes what is left.
  std::shared_ptr<const std::string> kept(new std::string(*path), [](const std::string* file) {
    std::error_code ignored;
    std::filesystem::remove(*file, ignored);
    delete file;
  });
  if (!co_await exportTo(*path)) co_return nullptr;
  co_return kept;
}

ui::Future<bool> ContentImage::hasAphlaChannel() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (!storeAlive()) co_return false;
  json request{{"_name", "/HasAlphaChannel"}, {"id", id()}, {"pageId", page().pageId()}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  co_return (*reply)["alpha"] == true;
}

std::string ContentImage::debugText() const {
  return "[Image][" + std::to_string(id()) + "] " + rectToJson(rect()).dump();
}

}  // namespace folivra
