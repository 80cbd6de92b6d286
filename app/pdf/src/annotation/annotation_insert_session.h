#pragma once

#include <chrono>
#include <memory>

#include "base/src/logger.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/insert_session.h"

namespace folivra {

class UndoManager;

// The pointer drawing of a new annotation: it is made on the first move and
// follows the pointer; at the release it keeps the size drawn, takes the
// kind's default size, or goes as too small. The whole gesture is one undo
// step, "Insert Annotation"; a cancel leaves nothing behind.
class AnnotationInsertSession : public TypedInsertSession<AnnotationBucket>, public Logging {
 public:
  // After a signature press without any sample: then the user is asked to draw one.
  static constexpr std::chrono::milliseconds kAddSignatureDelay{200};

  explicit AnnotationInsertSession(AnnotationBucket& bucket);
  ~AnnotationInsertSession() override;

  // The annotation this session made; none before, or when it went again.
  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  PDFElement* insertingElement() const override { return annotation_.get(); }

 protected:
  ui::Future<bool> onStart() override;
  ui::Future<void> onMove() override;
  ui::Future<void> onEnd() override;
  ui::Future<void> onCancel() override;

  // The release: keep, bring to the default size or drop; then one undo step.
  ui::Future<void> finishInsertion();
  // The kind selects its annotation once made; the free text does it itself.
  virtual bool selectsWhenInserted() const { return true; }
  // On the next turn of the loop, when the annotation is still there.
  void selectLater(bool startEditing);

 private:
  bool reachInsertThreshold() const;
  void adjustPointsToMeetDefaultSizeIfNeeded();
  // The kind's default size centred on the current position.
  void takeDefaultSizeAtCurrentPosition();
  // Waits for the add-signature dialog; with a sample then, places it.
  // `storeAlive` is the page's store's, taken while the store was there.
  ui::Future<void> addSignatureAndPlace(std::weak_ptr<int> storeAlive);
  ui::Future<void> insert(bool adjust = false);
  void closeInternal();
  void pushUndoStep();

  std::shared_ptr<Annotation> annotation_;
  bool inserting_ = false;
  // The engine refused the annotation: the gesture makes nothing more.
  bool refused_ = false;
  // Held while paused, so that a gesture whose page went away still resumes it.
  std::shared_ptr<UndoManager> pausedUndoManager_;
};

// The free-text box: nothing is made before the release, where the box
// starts at the release point, a line high and a quarter page wide.
class FreeTextInsertSession : public AnnotationInsertSession {
 public:
  using AnnotationInsertSession::AnnotationInsertSession;

 protected:
  ui::Future<void> onMove() override;
  ui::Future<void> onEnd() override;
  bool selectsWhenInserted() const override { return false; }
};

}  // namespace folivra
