#pragma once

#include "pdf/src/annotation/annotation.h"

namespace folivra {

// A placed signature sample: an ink annotation marked as a signature, whose
// strokes are the annotation mode's active sample stretched into the
// rectangle the user drags out.
class AnnotationSignature : public Annotation {
 public:
  // Marks the props as the engine's ink kind with the signature's "@type".
  AnnotationSignature(ElementTypePtr type, AnnotationBucket& bucket, nlohmann::json props);

  ui::Future<void> onDragWhenInserting(ui::Offset start, ui::Offset current) override;

 private:
  // Commits "rect", "InkList", "C" and "@thickness" of the active sample in
  // `rect`; false when there is no sample to place.
  ui::Future<bool> updateInsertingSignature(ui::Rect rect);
};

}  // namespace folivra
