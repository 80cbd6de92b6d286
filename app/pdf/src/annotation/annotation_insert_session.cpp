#include "pdf/src/annotation/annotation_insert_session.h"

#include <algorithm>
#include <utility>

#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"

namespace folivra {

AnnotationInsertSession::AnnotationInsertSession(AnnotationBucket& bucket) : TypedInsertSession(bucket) {}

AnnotationInsertSession::~AnnotationInsertSession() { closeInternal(); }

ui::Future<bool> AnnotationInsertSession::onStart() {
  // Without a tool picked there is nothing to draw.
  if (!activeType()) co_return false;
  if (activeType() == AnnotationTypes::signature()) {
    std::shared_ptr<InsertSession> self = shared_from_this();
    std::weak_ptr<int> storeAlive = bucket().lifetime();
    co_await SignatureSampleManager::instance().ensureLoaded();
    if (storeAlive.expired()) co_return false;
    // Nothing to place yet: the gesture ends here, and the user is asked to
    // draw a sample, which is then placed where the press was.
    if (!editor().annotationMode().activeSignature()) {
      ui::EventLoop::current().post(
          [self, storeAlive] {
            // The page may have gone in the meantime, and its store with it.
            if (storeAlive.expired()) return;
            ui::unawaited(std::static_pointer_cast<AnnotationInsertSession>(self)->addSignatureAndPlace(storeAlive),
                          "AnnotationInsertSession.addSignature");
          },
          kAddSignatureDelay);
      co_return false;
    }
  }
  // The steps the store and the annotation record while the gesture runs
  // give way to the one step of the whole insertion.
  pausedUndoManager_ = editor().sharedUndoManager();
  pausedUndoManager_->pause();
  co_return true;
}

ui::Future<void> AnnotationInsertSession::addSignatureAndPlace(std::weak_ptr<int> storeAlive) {
  std::shared_ptr<InsertSession> self = shared_from_this();
  co_await editor().services().workspace->addSignatureSample(editor());
  if (storeAlive.expired() || !editor().annotationMode().activeSignature()) co_return;
  // The history was never paused: the store's own step is this insertion's.
  if (!reachInsertThreshold()) takeDefaultSizeAtCurrentPosition();
  co_await insert();
  if (storeAlive.expired() || !annotation_) co_return;
  co_await annotation_->dragWhenInserting(startPosition(), currentPosition());
  if (storeAlive.expired()) co_return;
  selectLater(false);
}

ui::Future<void> AnnotationInsertSession::onMove() {
  if (activeType() == AnnotationTypes::note()) co_return;
  if (!annotation_) {
    co_await insert();
    co_return;
  }
  ui::unawaited(annotation_->dragWhenInserting(startPosition(), currentPosition()),
                "AnnotationInsertSession.onMove");
}

ui::Future<void> AnnotationInsertSession::onEnd() { return finishInsertion(); }

ui::Future<void> AnnotationInsertSession::finishInsertion() {
  std::shared_ptr<InsertSession> self = shared_from_this();
  // The page, and the annotation with it, may go while the engine is awaited.
  std::weak_ptr<int> storeAlive = bucket().lifetime();
  const ElementType& kind = *activeType();
  const bool hasDefaultSize = AnnotationPrefs::hasInsertDefaultSize(kind);
  if (annotation_) {
    // The steps of the drag were not awaited, and a markup's extent is the
    // text that the engine finds under it: the last step is answered
    // before the extent decides whether anything was drawn.
    if (hasDefaultSize) adjustPointsToMeetDefaultSizeIfNeeded();
    co_await annotation_->dragWhenInserting(startPosition(), currentPosition());
    if (!hasDefaultSize && !reachInsertThreshold()) {
      logWarn("DELETE ( too small ), rect: " + annotation_->logText());
      std::shared_ptr<Annotation> tooSmall = std::move(annotation_);
      annotation_.reset();
      co_await tooSmall->deleteElement();
    }
  } else if (insertOnClick() && hasDefaultSize) {
    co_await insert(true);
    if (annotation_) co_await annotation_->dragWhenInserting(startPosition(), currentPosition());
  }
  closeInternal();
  if (storeAlive.expired()) annotation_.reset();
  if (!annotation_) co_return;
  pushUndoStep();
  if (selectsWhenInserted()) selectLater(activeType() == AnnotationTypes::link());
}

ui::Future<void> AnnotationInsertSession::onCancel() {
  std::shared_ptr<InsertSession> self = shared_from_this();
  if (std::shared_ptr<Annotation> made = std::move(annotation_)) {
    annotation_.reset();
    co_await made->deleteNoUndo();
  }
  closeInternal();
}

bool AnnotationInsertSession::reachInsertThreshold() const {
  const ui::Rect rect = annotation_ ? annotation_->rect() : placeholderRect();
  const double threshold = AnnotationPrefs::getInsertThreshold(*activeType());
  // A straight stroke is as thin as its line but no less drawn: ink is kept
  // once it reaches the threshold either way.
  if (activeType() == AnnotationTypes::ink()) return std::max(rect.width(), rect.height()) >= threshold;
  return rect.width() >= threshold && rect.height() >= threshold;
}

void AnnotationInsertSession::adjustPointsToMeetDefaultSizeIfNeeded() {
  if (reachInsertThreshold() || !currentEvent().isUpOrCancel()) return;
  takeDefaultSizeAtCurrentPosition();
}

void AnnotationInsertSession::takeDefaultSizeAtCurrentPosition() {
  const ui::Size size = AnnotationPrefs::getInsertDefaultSize(*activeType(), bucket().page());
  const ui::Rect rect = ui::Rect::fromCenter(currentPosition(), size.width, size.height);
  setPositions(rect.topLeft(), ui::Offset{rect.right, rect.bottom});
}

ui::Future<void> AnnotationInsertSession::insert(bool adjust) {
  if (inserting_ || refused_) co_return;
  std::shared_ptr<InsertSession> self = shared_from_this();
  inserting_ = true;
  if (adjust) adjustPointsToMeetDefaultSizeIfNeeded();
  AnnotationBucket::CreateOptions options;
  options.emptyRectAction = AnnotationCreateEmptyRectAction::onePixel;
  options.session = this;
  annotation_ = co_await bucket().createAndInsert(activeType(), std::move(options));
  refused_ = !annotation_;
  inserting_ = false;
}

void AnnotationInsertSession::closeInternal() {
  if (std::shared_ptr<UndoManager> manager = std::exchange(pausedUndoManager_, nullptr)) manager->resume();
}

void AnnotationInsertSession::pushUndoStep() {
  std::weak_ptr<int> alive = bucket().lifetime();
  AnnotationBucket* store = &bucket();
  editor().undoManager().push("Insert Annotation", [alive, store, annotation = annotation_] {
    if (alive.expired()) return ui::Future<void>::fromValue();
    return store->deleteElement(annotation);
  });
}

void AnnotationInsertSession::selectLater(bool startEditing) {
  InsertSession::selectLater(annotation_, startEditing);
}

ui::Future<void> FreeTextInsertSession::onMove() {
  setInsertOnClick(true);
  return ui::Future<void>::fromValue();
}

ui::Future<void> FreeTextInsertSession::onEnd() {
  std::shared_ptr<InsertSession> self = shared_from_this();
  // The box is placed through the engine (the first of a run waits for the
  // face list too): what is typed meanwhile waits for its field.
  std::shared_ptr<Editor::TypingHold> typing = editor().holdTyping();
  const ui::Size size = AnnotationPrefs::getInsertDefaultSize(*activeType(), bucket().page());
  // The release point becomes the middle of the box's left edge.
  const ui::Offset at = currentPosition();
  setPositions({at.dx, at.dy - size.height / 2}, {at.dx + size.width, at.dy - size.height / 2 + size.height});
  co_await finishInsertion();
  auto text = std::dynamic_pointer_cast<AnnotationText>(annotation());
  // One line high about the release point, then open for typing.
  if (text) co_await text->initRectForNewAnnotation();
  if (!annotation()) co_return;
  InsertSession::selectLater(annotation(), true, [text, typing] {
    if (text) text->typeIn(std::exchange(typing->typed, {}));
  });
}

}  // namespace folivra
