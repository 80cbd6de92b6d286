// The engine's text selection as the editor reads it, and the markups and
// notes made from it.

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/channel.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"

namespace folivra {

using nlohmann::json;

ui::Future<TextSelectionDetails> Editor::currentTextSelectionDetails() {
  if (!channel_) co_return TextSelectionDetails::empty();
  std::weak_ptr<int> alive = lifetime_;
  // Made before the wait: an initializer list inside the awaited call trips the compiler.
  json request{{"_name", "/Selection.GetDetails"}};
  NativeMessagePtr reply = co_await channel_->post(std::move(request));
  if (alive.expired()) co_return TextSelectionDetails::empty();
  const json& details = (*reply)["details"];
  if (!details.is_object()) {
    Logger::warn("[editor] /Selection.GetDetails 没有 details: " + reply->toString(), "Editor");
    co_return TextSelectionDetails::empty();
  }
  co_return TextSelectionDetails::fromJson(details);
}

ui::Future<bool> Editor::isTextSelectionEmpty() {
  if (!channel_) co_return true;
  json request{{"_name", "/Selection.IsEmpty"}};
  NativeMessagePtr reply = co_await channel_->post(std::move(request));
  const json& isEmpty = (*reply)["isEmpty"];
  co_return !(isEmpty.is_boolean() && !isEmpty.get<bool>());
}

ui::Future<void> Editor::highlight(TextSelectionDetails details) {
  return markUpSelection(AnnotationTypes::highlight(), std::move(details));
}
ui::Future<void> Editor::underline(TextSelectionDetails details) {
  return markUpSelection(AnnotationTypes::underline(), std::move(details));
}
ui::Future<void> Editor::strikeout(TextSelectionDetails details) {
  return markUpSelection(AnnotationTypes::strikeout(), std::move(details));
}
ui::Future<void> Editor::addNote(TextSelectionDetails details) {
  return markUpSelection(AnnotationTypes::note(), std::move(details));
}

// The engine keeps the selection itself: "@selection" has it mark up what is
// selected, so the details only choose the page.
ui::Future<void> Editor::markUpSelection(ElementTypePtr kind, TextSelectionDetails details) {
  PDFPage* page = getPageAtIndex(details.firstPage());
  if (!page) co_return;
  std::weak_ptr<int> alive = lifetime_;
  auto& store = static_cast<AnnotationBucket&>(page->annotations());
  // Made before the wait: an initializer list inside the awaited call trips the compiler.
  AnnotationBucket::CreateOptions options{.initialProps = json{{"@selection", true}}};
  std::shared_ptr<Annotation> made = co_await store.createAndInsert(std::move(kind), std::move(options));
  if (alive.expired() || !made) co_return;
  co_await select(std::move(made));
}

}  // namespace folivra
