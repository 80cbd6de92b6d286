#include "pdf/src/annotation/annotation_note.h"

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/editor.h"
#include "pdf/src/text_selection_details.h"

namespace folivra {

using nlohmann::json;

ui::Future<void> AnnotationNote::willInsert(InsertSession* session) {
  std::weak_ptr<PDFElement> weak = weak_from_this();
  co_await Annotation::willInsert(session);
  if (weak.expired()) co_return;
  if (!session) {
    const TextSelectionDetails details = co_await editor().currentTextSelectionDetails();
    if (weak.expired()) co_return;
    const ui::Offset corner = details.enclosedRect().center();
    updateLocal(json{{"rect", rectToJson(ui::Rect::fromLTWH(corner.dx, corner.dy, kSelectionNoteSize, kSelectionNoteSize))},
                     {"Contents", details.text},
                     {"@selection", false}});
  }
  updateLocal(json{{"Name", "Comment"}});
}

ui::Future<void> AnnotationNote::updateAndCommit(json delta, ModifyMessage modifyMessage) {
  std::weak_ptr<PDFElement> weak = weak_from_this();
  // Waiting when there is nothing to wait for would let the colour's own
  // commit, which comes back through here, overtake this one.
  if (!annotationPrefs().loaded()) co_await annotationPrefs().ensureLoaded();
  if (weak.expired()) co_return;
  if (attributes().color().value_or(0) == 0) {
    const json preferred = annotationPrefs().getCreationValue(*type(), "C");
    // A preferred colour of 0 would come back here for ever.
    if (preferred.is_number_integer() && preferred.get<std::int64_t>() != 0)
      attributes().setColor(static_cast<std::uint32_t>(preferred.get<std::int64_t>()));
  }
  co_await Annotation::updateAndCommit(std::move(delta), std::move(modifyMessage));
}

}  // namespace folivra
