/*
 * Turns a pointer drag into a selection of page text, and answers hit tests and copy requests for
 * the resulting mark. The drag's two points go into the properties as "@selection"; the rectangles
 * come back out of "@rects", parsed once and cached for hit testing. The marked text is fetched by
 * message only when first needed, and copying waits for that fetch.
 */
#include "pdf/src/annotation/annotation_text_markup.h"

#include <exception>
#include <stdexcept>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "pdf/src/page.h"

namespace folivra {

using nlohmann::json;

namespace {

json selectionJson(ui::Offset start, ui::Offset end) {
  return json{{"start", offsetToJson(start)}, {"end", offsetToJson(end)}};
}

}  // namespace

const std::vector<ui::Rect>& AnnotationTextMarkup::textRects() const {
  if (textRects_) return *textRects_;
  // Filled before parsing, so a list that fails is reported once and not parsed again at the next
  // hit test. A missing "@rects" becomes null and takes the same error path.
  textRects_.emplace();
  try {
    const json& rects = props().contains("@rects") ? props()["@rects"] : json();
    if (!rects.is_array()) throw std::runtime_error("@rects is not a list: " + rects.dump());
    for (const json& item : rects) textRects_->push_back(rectFromJson(item));
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
  }
  return *textRects_;
}

ui::Future<void> AnnotationTextMarkup::ensureContextSnippetsLoaded() {
  if (snippets_ || id() <= 0 || !storeAlive()) co_return;
  std::weak_ptr<PDFElement> weak = weak_from_this();
  // Made before the wait: an initializer list inside the awaited call trips the compiler.
  json request{{"_name", "/GetContextSnippets"},
               {"maxContextLength", kMaxContextLength},
               {"pageId", page().pageId()},
               {"id", id()}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  // The annotation may be gone after the wait, so the weak pointer is tested before any member. Of
  // two overlapping requests, the first usable answer stays.
  if (weak.expired() || snippets_) co_return;
  const json& snippets = (*reply)["snippets"];
  // The object test must come first, since value() throws on anything else; a missing key yields
  // null and fails is_string().
  const bool wellFormed = reply->success() && snippets.is_object() && snippets.value("pre", json()).is_string() &&
                          snippets.value("curr", json()).is_string() && snippets.value("post", json()).is_string();
  if (!wellFormed) {
    logWarn("[markup] /GetContextSnippets gave no usable snippets: " + reply->toString());
    co_return;
  }
  snippets_ = AnnotationTextMarkupContextSnippets{snippets["pre"].get<std::string>(), snippets["curr"].get<std::string>(),
                                                  snippets["post"].get<std::string>()};
}

ui::Future<std::optional<std::string>> AnnotationTextMarkup::copy() {
  std::weak_ptr<PDFElement> weak = weak_from_this();
  co_await ensureContextSnippetsLoaded();
  if (weak.expired() || !snippets_) co_return std::nullopt;
  co_return snippets_->curr;
}

bool AnnotationTextMarkup::hitTest(ui::Offset pagePoint) const {
  // A point outside the overall box misses without the rectangles being parsed.
  if (!rect().contains(pagePoint)) return false;
  for (const ui::Rect& area : textRects())
    if (area.contains(pagePoint)) return true;
  return false;
}

ui::Future<void> AnnotationTextMarkup::onWillInsertByUser(ui::Offset start, ui::Offset current) {
  updateLocal(json{{"@selection", selectionJson(start, current)}});
  return ui::Future<void>::fromValue();
}

ui::Future<void> AnnotationTextMarkup::onDragWhenInserting(ui::Offset start, ui::Offset current) {
  return updateAndCommit(json{{"@selection", selectionJson(start, current)}});
}

}  // namespace folivra
