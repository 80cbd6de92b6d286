// "/Paste" of an element copied in any open document: the reference comes
// from the system clipboard, which any program can write, so every part of
// it is checked before anything changes.

#include <cmath>

#include "annotation_records.h"
#include "document_connection.h"
#include "engine.h"

namespace zelk {
namespace {

// A whole number above 0, or none.
std::optional<int64_t> positiveId(const Json& object, const char* key) {
  const auto it = object.find(key);
  // A number written as 3.0 is not an integer here and gives none. An unsigned one past INT64_MAX
  // turns negative in get<int64_t>, so the test against 0 refuses it too.
  if (it == object.end() || !it->is_number_integer() || it->get<int64_t>() <= 0) return std::nullopt;
  return it->get<int64_t>();
}

bool isDomain(const std::string& domain) { return domain == "ANNOTATION" || domain == "CONTENT"; }

}  // namespace

// Ids and file change under one lock, so elementSource never pairs the page order of one file with
// another file.
void DocumentConnection::publishPages(std::vector<int64_t> pageIds) {
  std::lock_guard lock(identityMutex_);
  pageIds_ = std::move(pageIds);
  publishedFile_ = file_;
}

std::optional<DocumentConnection::ElementSource> DocumentConnection::elementSource(int64_t pageId, int64_t id,
                                                                                   const std::string& domain) const {
  std::lock_guard lock(identityMutex_);
  if (!publishedFile_) return std::nullopt;
  const auto page = std::find(pageIds_.begin(), pageIds_.end(), pageId);
  if (page == pageIds_.end()) return std::nullopt;
  const auto element = elements_.lookup(id);
  // The place of an id in the published list is its page index: with ids 7, 9, 4, page 9 is index
  // 1. An element recorded on another page, or in another domain, is refused even though its id
  // exists.
  const int pageIndex = static_cast<int>(page - pageIds_.begin());
  if (!element || element->domain != domain || element->pageIndex != pageIndex) return std::nullopt;
  // A cut is a copy and a delete: what it put on the clipboard is pasted
  // from the annotation's kept dictionary.
  if (element->deleted && domain != "ANNOTATION") return std::nullopt;
  return ElementSource{publishedFile_,  pageIndex,      element->object,  element->picture, element->width,
                       element->height, element->shape, element->cropped, element->deleted};
}

// Checks the message first, then has the source document describe the element through
// elementSource, and only then changes this document. Images go through placeImage and return
// early; annotations go on to copyAnnotation.
void DocumentConnection::paste(const Message& message) {
  const Json& body = message.body;
  const auto data = body.find("data");
  if (data == body.end() || !data->is_object()) return fail(message, kMalformed, "\"data\" is missing");
  const auto documentId = positiveId(*data, "documentId");
  const auto sourcePageId = positiveId(*data, "pageId");
  const auto id = positiveId(*data, "id");
  const auto sourceDomain = textField(*data, "domain");
  if (!documentId || !sourcePageId || !id || !sourceDomain || !isDomain(*sourceDomain)) {
    return fail(message, kMalformed, "the reference is malformed");
  }
  // Without a "domain" in the body an annotation is meant, so a copied "CONTENT" element is
  // refused unless the body says "CONTENT" as well.
  const std::string domain = textField(body, "domain").value_or("ANNOTATION");
  if (domain != *sourceDomain) return fail(message, kMalformed, "the element belongs to another domain");
  const auto topLeft = body.find("topLeft");
  if (topLeft == body.end() || !topLeft->is_array() || topLeft->size() != 2 || !(*topLeft)[0].is_number() ||
      !(*topLeft)[1].is_number() || !std::isfinite((*topLeft)[0].get<double>()) ||
      !std::isfinite((*topLeft)[1].get<double>())) {
    return fail(message, kMalformed, "\"topLeft\" must be a point");
  }
  const auto targetPage = pageIndexOf(body);
  if (!targetPage) return fail(message, kNotFound, "no such target page");

  std::optional<ElementSource> source;
  // A document that is not open comes as null: source then stays empty, as for an unknown element.
  Engine::instance().withDocument(*documentId, [&](DocumentConnection* document) {
    if (document) source = document->elementSource(*sourcePageId, *id, *sourceDomain);
  });
  if (!source) return fail(message, kNotFound, "no such element in an open document");
  if (*sourceDomain == "CONTENT") {
    // Text blocks are copied once text can be written.
    if (!source->picture) return fail(message, kFailed, "only images of the page content can be pasted");
    const Point at = pointOf(*topLeft);
    // Only the corner comes from the message, the size from the source: a 30 by 40 image pasted at
    // 10, 20 gets the box {10, 20, 30, 40}.
    ElementStore::Element* element =
        placeImage(message, *targetPage, source->picture, {at.x, at.y, source->width, source->height},
                   source->shape, source->cropped);
    if (!element) return;
    contentChanged(*element);
    return reply(message, {{"id", element->id}});
  }

  int object;
  {
    // Copying reads one file and writes the other, so both are held for the whole copy.
    PdfFile::PairLock lock(source->file, file_);
    object = copyAnnotation(*source->file, source->pageIndex, source->object, *file_, *targetPage,
                            pointOf(*topLeft), source->deleted);
  }
  // elementSource gave up its lock before the files were locked, so the annotation can vanish in
  // between; an object of 0 reports that.
  if (!object) return fail(message, kNotFound, "the element is no longer there");
  ElementStore::Element& element = elements_.elementFor("ANNOTATION", object, *targetPage);
  annotationChanged(element);
  reply(message, {{"id", element.id}});
}

}  // namespace zelk
