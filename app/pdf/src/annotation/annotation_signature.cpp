/*
 * Places the active signature sample as ink strokes in the rectangle being dragged out. Each drag
 * move goes through updateInsertingSignature(), which waits for the samples, rebuilds the strokes
 * for the new rectangle and commits them with the sample's colour and thickness as one update.
 */
#include "pdf/src/annotation/annotation_signature.h"

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/editor.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/mode.h"

namespace folivra {

using nlohmann::json;

AnnotationSignature::AnnotationSignature(ElementTypePtr type, AnnotationBucket& bucket, json props)
    : Annotation(std::move(type), bucket, std::move(props)) {
  updateLocal(json{{"type", AnnotationTypes::ink()->type}, {"@type", AnnotationTypes::signature()->type}});
}

ui::Future<void> AnnotationSignature::onDragWhenInserting(ui::Offset start, ui::Offset current) {
  co_await updateInsertingSignature(spannedRect(start, current));
}

ui::Future<bool> AnnotationSignature::updateInsertingSignature(ui::Rect rect) {
  // Keeps the annotation alive across the waits. It can still be deleted, or its store closed,
  // while the samples load, hence the check after the first wait.
  std::shared_ptr<PDFElement> self = shared_from_this();
  co_await SignatureSampleManager::instance().ensureLoaded();
  if (!storeAlive() || deleted()) co_return false;
  SignatureSamplePtr sample = editor().annotationMode().activeSignature();
  if (!sample) co_return false;
  // Each axis on its own: the rectangle's proportions are the signature's.
  json delta = json::object();
  delta["rect"] = rectToJson(rect);
  delta["InkList"] = sample->pathList().buildInkList(rect);
  delta["C"] = sample->color().value;
  delta["@thickness"] = sample->thickness();
  co_await updateAndCommit(std::move(delta));
  co_return true;
}

}  // namespace folivra
