#pragma once

#include "pdf/src/annotation/annotation.h"

namespace folivra {

// The sticky note: an icon with a comment, drawn by the engine. A note made
// for the text selection sits at the middle of the selection's box on its
// first page and carries the selected text.
class AnnotationNote : public Annotation {
 public:
  // The side of a note made for a selection, in document units.
  static constexpr double kSelectionNoteSize = 18;

  using Annotation::Annotation;

  ui::Future<void> willInsert(InsertSession* session) override;
  // A note without a colour takes the kind's preferred one first.
  ui::Future<void> updateAndCommit(nlohmann::json delta, ModifyMessage modifyMessage = nullptr) override;
};

}  // namespace folivra
