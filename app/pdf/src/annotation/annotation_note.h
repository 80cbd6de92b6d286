#pragma once

#include <functional>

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

  // The comment being typed lives in the note's panel, which writes it into
  // the note only when it goes, after a save or a close has read the
  // document; so the panel lends the note the way to send it meanwhile.
  // `panel` names the lender: a panel taking its leave late does not take
  // back what a newer panel lent.
  void lendCommentSender(const void* panel, std::function<ui::Future<void>()> send);
  void takeBackCommentSender(const void* panel);
  ui::Future<void> whenEditsSent() override;

 private:
  const void* commentLender_ = nullptr;
  std::function<ui::Future<void>()> sendComment_;
};

}  // namespace folivra
