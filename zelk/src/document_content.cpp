// The "CONTENT" element store: the page's own text blocks and images.
// Edits change the page's content model, which rewrites the page's content
// stream at once, so that frames, saves and other readers see them.

#include <algorithm>
#include <cmath>

#include "content_model.h"
#include "document_connection.h"
#include "image_export.h"
#include "mupdf_context.h"
#include "page_picture.h"

namespace zelk {
namespace {

constexpr const char* kContent = "CONTENT";
// An image placed at its natural size stays this far inside the paper.
constexpr double kInsertMargin = 32;
// Far more turns than anyone makes; past it the total would swallow the
// difference of one turn.
constexpr double kMaxDegrees = 1e6;

// The loop runs after the id is set, so an "id" inside the record would overwrite the element's
// own.
Json recordWithId(const ElementStore::Element& element) {
  Json record = {{"id", element.id}};
  for (const auto& [key, value] : element.record.items()) record[key] = value;
  return record;
}

// Sorts the corners again after converting them, since a change of axes can swap top with bottom
// or left with right, and MuPDF takes a rectangle with x0 beyond x1 for an empty or invalid one.
fz_rect muPdfRect(const PageSpace& space, const Rect& r) {
  const fz_point a = space.toMuPdf({r.x, r.y}), b = space.toMuPdf({r.right(), r.bottom()});
  return fz_make_rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// Gives two corners as [x0, y0, x1, y1], not a position with a width and height.
Json pageRectJson(const PageSpace& space, fz_rect r) {
  const Point a = space.fromMuPdf({r.x0, r.y0}), b = space.fromMuPdf({r.x1, r.y1});
  return Json::array({a.x, a.y, b.x, b.y});
}

// The mapping of rectangle `from` onto `to`, scale and offset per axis.
fz_matrix rectMapping(fz_rect from, fz_rect to) {
  // Divides by the size of `from`, so callers must first rule out one without area. fz_concat
  // applies its left matrix first: shift to the origin, scale, shift to `to`. From (10, 10, 30,
  // 20) onto (0, 0, 40, 40) the scales are 2 and 4, and the point (20, 15) goes by way of (10, 5)
  // to (20, 20).
  const float sx = (to.x1 - to.x0) / (from.x1 - from.x0), sy = (to.y1 - to.y0) / (from.y1 - from.y0);
  return fz_concat(fz_concat(fz_translate(-from.x0, -from.y0), fz_scale(sx, sy)), fz_translate(to.x0, to.y0));
}

// The image in a file the application names; null when it is not a
// readable image. A new reference.
fz_image* imageFromFile(fz_context* ctx, const std::string& path) {
  fz_image* image = nullptr;
  fz_try(ctx) {
    image = fz_new_image_from_file(ctx, path.c_str());
    // A size of zero has to stop here, because contentInsert divides by the width and height.
    if (image->w <= 0 || image->h <= 0) fz_throw(ctx, FZ_ERROR_GENERIC, "empty image");
  }
  fz_catch(ctx) {
    fz_drop_image(ctx, image);
    image = nullptr;
  }
  return image;
}

// Returns the number of the new object, or 0 when MuPDF throws. Number 0 heads the free list of a
// PDF, so it cannot be mistaken for an image.
int addImageObject(fz_context* ctx, pdf_document* doc, fz_image* image) {
  int object = 0;
  fz_try(ctx) {
    pdf_obj* added = addImageXObject(ctx, doc, image);
    object = pdf_to_num(ctx, added);
    pdf_drop_obj(ctx, added);
  }
  fz_catch(ctx) { object = 0; }
  return object;
}

}  // namespace

// Gives the store the picture with its size in page units and a shape matrix, which placeImage can
// take back to show the same look in another box. It reads the part's present state and so has to
// run again after an edit, as contentChanged does.
void DocumentConnection::publishPicture(ElementStore::Element& element, const ContentElement& part,
                                        const PageSpace& space) {
  if (part.kind != ContentElement::Kind::image) return;
  // A copy shows what this one does: turned, flipped and cut as it is.
  const fz_matrix full = fz_concat(part.placement, part.edit);
  const fz_rect visible = part.bounds(), whole = fz_transform_rect(fz_unit_rect, full);
  // A part cut down to nothing has no box to scale from: rectMapping would divide by zero. The
  // size of the frame is published instead, without a shape.
  if (fz_is_empty_rect(visible)) {
    const fz_rect frame = part.frame.value_or(visible);
    const Point a = space.fromMuPdf({frame.x0, frame.y0}), b = space.fromMuPdf({frame.x1, frame.y1});
    return elements_.setPicture(element, part.image, b.x - a.x, b.y - a.y);
  }
  const Point a = space.fromMuPdf({visible.x0, visible.y0}), b = space.fromMuPdf({visible.x1, visible.y1});
  // Takes the unit square onto the page, then the visible box back onto the unit square, so that
  // place and size drop out. An image neither turned, flipped nor cut gives the identity. With the
  // whole at (0, 0, 100, 50) and the visible part at (0, 0, 50, 50), x is doubled: the image runs
  // from 0 to 2 and its right half lies outside.
  const fz_matrix m = fz_concat(full, rectMapping(visible, fz_unit_rect));
  constexpr float kCut = 0.01f;  // points
  // Rounding in floats can make equal boxes differ slightly, hence the small allowance on each
  // side.
  const bool cropped = visible.x0 - whole.x0 > kCut || visible.y0 - whole.y0 > kCut ||
                       whole.x1 - visible.x1 > kCut || whole.y1 - visible.y1 > kCut;
  elements_.setPicture(element, part.image, b.x - a.x, b.y - a.y, {m.a, m.b, m.c, m.d, m.e, m.f}, cropped);
}

// Fills `space` as well as returning the model. The callers here take the file lock before the
// call and hold it for as long as they use the pointer.
PageContent* DocumentConnection::pageContent(int pageIndex, PageSpace& space) {
  fz_context* ctx = threadContext();
  pdf_obj* page = nullptr;
  if (!ctx || !pageAt(ctx, file_->document(), pageIndex, page, space)) return nullptr;
  return content_->page(ctx, file_->document(), pageIndex);
}

void DocumentConnection::contentPagesCopied(const std::vector<int>& pageObjects) {
  for (int pageObject : pageObjects) content_->pageCopied(pageObject);
}

void DocumentConnection::contentMessage(const Message& message) {
  const std::string& name = message.name;
  if (!message.body.contains("pageId") || !numberField(message.body, "pageId")) {
    return fail(message, kMalformed, "\"pageId\" is missing");
  }
  const auto pageIndex = pageIndexOf(message.body);
  if (!pageIndex) return fail(message, kNotFound, "no such page");
  if (name == "/ShallowSave") return shallowSave(message, *pageIndex);
  if (name == "/Load") return contentLoad(message, *pageIndex);
  if (name == "/Insert") return contentInsert(message, *pageIndex);
  if (name != "/Update" && name != "/Delete" && name != "/Undelete" && name != "/Export" &&
      name != "/HasAlphaChannel" && !isParagraphMessage(name)) {
    return fail(message, kUnknownMessage, "unknown content message: " + name);
  }
  const auto id = numberField(message.body, "id");
  if (!id) return fail(message, kMalformed, "\"id\" is missing");
  ElementStore::Element* element = elements_.find(static_cast<int64_t>(*id));
  if (!element) {
    // The page's content may not have its ids yet.
    contentRecords(*pageIndex);
    element = elements_.find(static_cast<int64_t>(*id));
  }
  // The id arrives as a double and was cut to an integer for the lookup: 7.5 finds element 7, and
  // the last comparison turns it away. The domain and page must match too, so a valid id sent with
  // the wrong page is not found.
  if (!element || element->domain != kContent || element->pageIndex != *pageIndex ||
      static_cast<double>(element->id) != *id) {
    return fail(message, kNotFound, "no such content element");
  }
  // Has to come before the check for deletion, since its target is a deleted element.
  if (name == "/Undelete") return contentSetDeleted(message, *element, false);
  if (element->deleted) return fail(message, kNotFound, "the element was deleted");
  if (name == "/Delete") return contentSetDeleted(message, *element, true);
  if (name == "/Update") return contentUpdate(message, *element);
  if (isParagraphMessage(name)) return paragraphMessage(message, *element);
  contentImage(message, *element);
}

// Brings the store up to date with the page's model, matching parts to elements by key. Deleted
// parts are left out of the result but stay in the model, where contentSetDeleted can find them
// again. A page that cannot be read gives an empty list.
std::vector<ElementStore::Element*> DocumentConnection::contentRecords(int pageIndex) {
  std::vector<ElementStore::Element*> elements;
  auto lock = file_->lock();
  PageSpace space;
  PageContent* content = pageContent(pageIndex, space);
  if (!content) return elements;
  for (ContentElement& part : content->elements()) {
    if (part.deleted) continue;
    ElementStore::Element& element = elements_.elementFor(kContent, part.key, pageIndex);
    element.record = contentRecord(part, space);
    // A later "rect" is scaled from this frame. One that exists is kept, because contentUpdate
    // carries it along with moves and turns, and a crop does not change it.
    if (part.kind == ContentElement::Kind::image && !part.frame) part.frame = part.bounds();
    publishPicture(element, part, space);
    elements.push_back(&element);
  }
  return elements;
}

void DocumentConnection::contentLoad(const Message& message, int pageIndex) {
  const auto elements = contentRecords(pageIndex);
  replyRecords(message, elements, "no such content element");
}

// The common last step of inserting, updating and deleting: refreshes the record and picture from
// the model, then announces the change. It takes the file lock itself, after the image paths have
// let go of theirs, and releases it before the events go out.
void DocumentConnection::contentChanged(ElementStore::Element& element) {
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    if (ContentElement* part = content ? content->find(element.object) : nullptr) {
      element.record = contentRecord(*part, space);
      publishPicture(element, *part, space);
      // Edited text blocks come and go with deletion, undeletion and edits.
      if (part->kind == ContentElement::Kind::text) refreshOverlay(element.pageIndex);
    }
  }
  setDirty(true);
  emit(event("/Document.OnPageContentShallowDirty", {{"pageIndex", element.pageIndex}}));
  invalidatePage(element.pageIndex);
}

void DocumentConnection::contentInsert(const Message& message, int pageIndex) {
  const auto props = message.body.find("props");
  if (props == message.body.end() || !props->is_object()) return fail(message, kMalformed, "\"props\" is missing");
  const std::string type = textField(*props, "type").value_or(textField(message.body, "_activeType").value_or(""));
  if (type == "Text") {
    const auto key = insertParagraph(message, pageIndex, *props);
    if (!key) return;
    ElementStore::Element& element = elements_.elementFor(kContent, *key, pageIndex);
    contentChanged(element);
    return reply(message, {{"data", {{"props", recordWithId(element)}}}});
  }
  if (type != "Image") return fail(message, kMalformed, "unknown content kind: " + type);
  const auto path = textField(*props, "filePath");
  const auto rect = props->contains("rect") ? rectFromJson((*props)["rect"]) : std::nullopt;
  const auto topLeft = props->contains("topLeft") ? pointFromJson((*props)["topLeft"]) : std::nullopt;
  // One of the two places is enough. When both are given, "rect" decides and "topLeft" is merely
  // checked for its reach.
  if (!path || path->empty() || (!rect && !topLeft)) {
    return fail(message, kMalformed, "\"filePath\" and \"rect\" or \"topLeft\" are required");
  }
  // An image placed into no area could never be seen, nor scaled back.
  if (rect && (rect->width <= 0 || rect->height <= 0)) return fail(message, kMalformed, "the \"rect\" is empty");
  if ((rect && !withinPageReach(*rect)) || (topLeft && !withinPageReach(*topLeft))) {
    return fail(message, kMalformed, "the image lies out of reach of the page");
  }
  fz_context* ctx = threadContext();
  std::shared_ptr<fz_image> image;
  if (fz_image* loaded = imageFromFile(ctx, pathFromUrl(*path))) image = shareImage(ctx, loaded);
  if (!image) return fail(message, kNotPdf, "the file is not a readable image");

  Rect placed;
  if (rect) {
    placed = *rect;
  } else {
    // Natural size, one pixel to the unit, shrunk to fit the paper less
    // the margin and kept that far inside it.
    const Size paper = papers_[pageIndex];
    // The margin comes off both sides, 64 units in all. Without this check, smaller paper would
    // give a scale of zero or less.
    const double room = std::min(paper.width, paper.height) - 2 * kInsertMargin;
    if (room <= 0) return fail(message, kFailed, "the paper has no room for the image");
    // On paper of 595 by 842, an image of 1062 by 500 pixels gets min(1, 531 / 1062, 778 / 500) =
    // 0.5 and becomes 531 by 250. The 1.0 keeps small images from being enlarged.
    const double scale = std::min({1.0, (paper.width - 2 * kInsertMargin) / image->w,
                                   (paper.height - 2 * kInsertMargin) / image->h});
    placed.width = image->w * scale;
    placed.height = image->h * scale;
    const double left = kInsetLeft + kInsertMargin, top = kInsetTop + kInsertMargin;
    // std::clamp needs a lower bound no higher than the upper one, which the shrinking above
    // provides for. The image of 531 by 250 has both bounds at kInsetLeft + 32 and cannot move
    // sideways, while its top may lie from kInsetTop + 32 to kInsetTop + 560.
    placed.x = std::clamp(topLeft->x, left, kInsetLeft + paper.width - kInsertMargin - placed.width);
    placed.y = std::clamp(topLeft->y, top, kInsetTop + paper.height - kInsertMargin - placed.height);
  }
  ElementStore::Element* element = placeImage(message, pageIndex, image, placed);
  // placeImage has already answered the message when it returns null.
  if (!element) return;
  contentChanged(*element);
  reply(message, {{"data", {{"props", recordWithId(*element)}}}});
}

// Adds an image part and writes the page anew. Null means that the message was answered with a
// failure; on success the answer is left to the caller. `picture` must hold an fz_image, as the
// cast does not check it. `shape` is a matrix as publishPicture makes it, and the identity fills
// `placed` exactly.
ElementStore::Element* DocumentConnection::placeImage(const Message& message, int pageIndex,
                                                      std::shared_ptr<void> picture, Rect placed,
                                                      const std::array<double, 6>& shape, bool cropped) {
  auto image = std::static_pointer_cast<fz_image>(picture);
  // A pasted image lands where the application says, as an inserted one.
  if (!withinPageReach(placed)) return fail(message, kMalformed, "the image lies out of reach of the page"), nullptr;
  fz_context* ctx = threadContext();
  int key = 0;
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(pageIndex, space);
    if (!content) return fail(message, kFailed, "the page cannot be read"), nullptr;
    ContentElement part;
    part.kind = ContentElement::Kind::image;
    part.key = content_->newKey();
    const fz_rect box = muPdfRect(space, placed);
    const fz_matrix standing = fz_make_matrix(static_cast<float>(shape[0]), static_cast<float>(shape[1]),
                                              static_cast<float>(shape[2]), static_cast<float>(shape[3]),
                                              static_cast<float>(shape[4]), static_cast<float>(shape[5]));
    // Reverses the last step of publishPicture: the shape is applied in the unit square, which is
    // then stretched over the box.
    part.placement = fz_concat(standing, rectMapping(fz_unit_rect, box));
    // The shape of a cropped picture reaches beyond the unit square, so without this the parts cut
    // away would show again.
    if (cropped) part.crop = box;
    part.image = image;
    part.imageObject = addImageObject(ctx, file_->document(), image.get());
    part.replaced = true;
    part.frame = part.bounds();
    if (part.imageObject == 0) return fail(message, kFailed, "the image cannot be added"), nullptr;
    key = part.key;
    // The part must be in the list for the rebuild to write it. If that fails, it is taken off the
    // end and a second rebuild works from the former list.
    content->elements().push_back(std::move(part));
    if (!content->rebuild(ctx, file_->document(), pageIndex)) {
      content->elements().pop_back();
      content->rebuild(ctx, file_->document(), pageIndex);
      return fail(message, kFailed, "the page content cannot be written"), nullptr;
    }
  }
  ElementStore::Element& element = elements_.elementFor(kContent, key, pageIndex);
  elements_.setPicture(element, image, placed.width, placed.height, shape, cropped);
  return &element;
}

// Applies the properties in a fixed order: rectangle, crop, turn, picture. The crop is therefore
// cut from the image at its new place, and the turn goes around the centre of the new rectangle.
// Text blocks branch off to paragraphUpdate.
void DocumentConnection::contentUpdate(const Message& message, ElementStore::Element& element) {
  const auto props = message.body.find("props");
  if (props == message.body.end() || !props->is_object()) return fail(message, kMalformed, "\"props\" is missing");
  if (element.record.value("type", "") == "Text") return paragraphUpdate(message, element, *props);
  const Json& p = *props;
  const auto rect = p.contains("rect") ? rectFromJson(p["rect"]) : std::nullopt;
  const auto crop = p.contains("cropRegion") ? rectFromJson(p["cropRegion"]) : std::nullopt;
  const auto degrees = numberField(p, "degrees");
  const auto path = textField(p, "filePath");
  // Checked before the model is touched. A property may be absent, but one that is present and
  // malformed refuses the whole message.
  if ((p.contains("rect") && (!rect || rect->width <= 0 || rect->height <= 0 || !withinPageReach(*rect))) ||
      (p.contains("cropRegion") && (!crop || !withinPageReach(*crop))) || (p.contains("degrees") && (!degrees || std::abs(*degrees) > kMaxDegrees)) ||
      (p.contains("filePath") && (!path || path->empty()))) {
    return fail(message, kMalformed, "malformed image properties");
  }
  fz_context* ctx = threadContext();
  std::shared_ptr<fz_image> image;
  if (path) {
    if (fz_image* loaded = imageFromFile(ctx, pathFromUrl(*path))) image = shareImage(ctx, loaded);
    if (!image) return fail(message, kNotPdf, "the file is not a readable image");
  }
  Json echo = Json::object();
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    ContentElement* part = content ? content->find(element.object) : nullptr;
    if (!part) return fail(message, kNotFound, "no such content element");
    // When the rebuild below fails, the part is set back to this copy and the page is rebuilt from
    // it.
    const ContentElement before = *part;
    fz_rect frame = part->frame.value_or(part->bounds());
    auto apply = [&](fz_matrix m) {
      // New changes are in page coordinates and so follow the earlier ones. The crop moves along
      // to keep cutting the same part of the picture. It stays an upright rectangle: after a turn
      // of 45 degrees it is the box around the turned one.
      part->edit = fz_concat(part->edit, m);
      if (part->crop) part->crop = fz_transform_rect(*part->crop, m);
    };
    if (rect) {
      const fz_rect to = muPdfRect(space, *rect);
      // Maps from the latest frame, not the first placement, because `edit` already holds the
      // earlier changes. From (100, 100, 200, 150) to (100, 100, 300, 200) both sides double. A
      // frame without area cannot be scaled, so `edit` then stays as it is.
      if (frame.x1 > frame.x0 && frame.y1 > frame.y0) apply(rectMapping(frame, to));
      frame = to;
      echo["rect"] = pageRectJson(space, frame);
    }
    if (crop) {
      const fz_rect c = muPdfRect(space, *crop);
      // A further crop can narrow the earlier one but not widen it: (0, 0, 50, 50) followed by
      // (25, 0, 100, 50) leaves (25, 0, 50, 50).
      part->crop = part->crop ? fz_intersect_rect(*part->crop, c) : c;
      echo["cropRegion"] = p["cropRegion"];
    }
    if (degrees) {
      // Counter-clockwise as seen, as angles go in PDF: the application turns
      // "back" by +90 and "forward", clockwise, by -90. The page's y axis
      // points down, so the turn is negated.
      const float turn = static_cast<float>(std::fmod(*degrees - part->degrees, 360.0));
      const float cx = (frame.x0 + frame.x1) / 2, cy = (frame.y0 + frame.y1) / 2;
      const fz_matrix m = fz_concat(fz_concat(fz_translate(-cx, -cy), fz_rotate(-turn)), fz_translate(cx, cy));
      apply(m);
      // Becomes the box around the turned frame, with the same centre: 100 by 50 turned by 90 is
      // 50 by 100.
      frame = fz_transform_rect(frame, m);
      part->degrees = *degrees;
      echo["degrees"] = *degrees;
      // Replaces a rectangle echoed above, which the turn has made out of date.
      echo["rect"] = pageRectJson(space, frame);
    }
    if (image) {
      const int object = addImageObject(ctx, file_->document(), image.get());
      if (object == 0) return fail(message, kFailed, "the image cannot be added");
      // Placement, edits, crop and frame stay, so a picture of other proportions is stretched into
      // the old shape.
      part->image = image;
      part->imageObject = object;
      // An inserted picture's own object, or an earlier replacement's, is
      // drawn no more but stays in the document.
      part->pixelsDropped = part->pixelsDropped || part->replaced;
      part->replaced = true;
      echo["filePath"] = *path;
    }
    part->frame = frame;
    if (!content->rebuild(ctx, file_->document(), element.pageIndex)) {
      *part = before;
      content->rebuild(ctx, file_->document(), element.pageIndex);
      return fail(message, kFailed, "the page content cannot be written");
    }
  }
  contentChanged(element);
  reply(message, {{"data", {{"props", std::move(echo)}}}});
}

// Deleting sets a mark and leaves the part in the model, which is what lets an undeletion bring it
// back with its edits.
void DocumentConnection::contentSetDeleted(const Message& message, ElementStore::Element& element, bool deleted) {
  if (!deleted && !element.deleted) return fail(message, kWrongState, "the element is not deleted");
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    ContentElement* part = content ? content->find(element.object) : nullptr;
    if (!part) return fail(message, kNotFound, "no such content element");
    part->deleted = deleted;
    if (!content->rebuild(threadContext(), file_->document(), element.pageIndex)) {
      // The opposite is the former state, because contentMessage lets no deleted element be
      // deleted again and the check above refuses to undelete a present one.
      part->deleted = !deleted;
      content->rebuild(threadContext(), file_->document(), element.pageIndex);
      return fail(message, kFailed, "the page content cannot be written");
    }
  }
  // The store follows after the page has been written, so a failed rebuild leaves its flag alone.
  elements_.setDeleted(element, deleted);
  contentChanged(element);
  reply(message);
}

// Answers both /Export and /HasAlphaChannel from the part's picture itself, so crops, turns and
// scaling do not show in an exported file. Decoding needs the file lock; encoding and writing the
// file come after its release.
void DocumentConnection::contentImage(const Message& message, ElementStore::Element& element) {
  if (element.record.value("type", "") != "Image") return fail(message, kMalformed, "the element is no image");
  const bool exporting = message.name == "/Export";
  const auto path = textField(message.body, "filePath");
  if (exporting && (!path || path->empty())) return fail(message, kMalformed, "\"filePath\" is missing");
  std::optional<ImagePixels> pixels;
  bool alpha = false;
  {
    auto lock = file_->lock();
    PageSpace space;
    PageContent* content = pageContent(element.pageIndex, space);
    ContentElement* part = content ? content->find(element.object) : nullptr;
    if (!part || !part->image) return fail(message, kNotFound, "no such image");
    fz_context* ctx = threadContext();
    if (exporting) pixels = imagePixels(ctx, part->image.get());
    else alpha = imageHasAlpha(ctx, part->image.get());
  }
  if (!exporting) return reply(message, {{"alpha", alpha}});
  if (!pixels) return fail(message, kFailed, "the image cannot be decoded");
  const std::string target = pathFromUrl(*path);
  const auto bytes = encodeImage(*pixels, exportFormat(target, boolField(message.body, "saveAsBMP").value_or(false)));
  if (!bytes) return fail(message, kFailed, "the image cannot be encoded");
  // Written whole or not at all: the application uses the file only after success.
  if (!writeFileReplacing(target, *bytes)) return fail(message, kFailed, "the image file cannot be written");
  reply(message);
}

void DocumentConnection::shallowSave(const Message& message, int pageIndex) {
  // Images went into the page's content stream when they were edited;
  // text blocks go in now. The dirty flag stays as it is.
  bool readable, written = true;
  {
    auto lock = file_->lock();
    PageSpace space;
    readable = pageContent(pageIndex, space) != nullptr;
    // `written` starts as true, so a page with no text blocks waiting counts as written.
    if (readable && hasUnwrittenParagraphs(pageIndex)) written = writeParagraphs(pageIndex);
  }
  if (!readable) return fail(message, kFailed, "the page cannot be read");
  if (!written) return fail(message, kFailed, "an edited text block cannot be written into the page");
  invalidatePage(pageIndex);
  reply(message);
}

}  // namespace zelk
