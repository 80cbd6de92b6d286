#pragma once

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/held_edits.h"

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

  // The comment being typed lives in the note's panel, which writes it into
  // the note only when it goes, after a save or a close has read the
  // document; so the panel lends the note the way to send it meanwhile.
  HeldEdits& heldComment() { return heldComment_; }
  ui::Future<void> whenEditsSent() override { return heldComment_.send(); }
  bool holdsUnsentEdits() const override { return heldComment_.pending(); }

 private:
  HeldEdits heldComment_;
};

}  // namespace folivra
