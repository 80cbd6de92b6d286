#include "pdf/src/annotation/annotation_insert_session.h"

#include <utility>

#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"

namespace folivra {

AnnotationInsertSession::AnnotationInsertSession(AnnotationBucket& bucket) : TypedInsertSession(bucket) {}

AnnotationInsertSession::~AnnotationInsertSession() { closeInternal(); }

ui::Future<bool> AnnotationInsertSession::onStart() {
  // Without a tool picked there is nothing to draw.
  if (!activeType()) return ui::Future<bool>::fromValue(false);
  // The steps the store and the annotation record while the gesture runs
  // give way to the one step of the whole insertion.
  pausedUndoManager_ = editor().sharedUndoManager();
  pausedUndoManager_->pause();
  return ui::Future<bool>::fromValue(true);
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
    if (hasDefaultSize || reachInsertThreshold()) {
      adjustPointsToMeetDefaultSizeIfNeeded();
      co_await annotation_->dragWhenInserting(startPosition(), currentPosition());
    } else {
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
  return rect.width() >= threshold && rect.height() >= threshold;
}

void AnnotationInsertSession::adjustPointsToMeetDefaultSizeIfNeeded() {
  if (reachInsertThreshold() || !currentEvent().isUpOrCancel()) return;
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
  const ui::Size size = AnnotationPrefs::getInsertDefaultSize(*activeType(), bucket().page());
  // The release point becomes the middle of the box's left edge.
  const ui::Offset at = currentPosition();
  setPositions({at.dx, at.dy - size.height / 2}, {at.dx + size.width, at.dy - size.height / 2 + size.height});
  co_await finishInsertion();
  if (annotation()) selectLater(true);
}

}  // namespace folivra
