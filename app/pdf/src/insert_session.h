#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "pdf/src/element_type.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"
#include "ui/gestures/events.h"
#include "ui/painting/geometry.h"

namespace folivra {

class BucketBase;
class Editor;
class PDFElement;

// The rectangle two points span, whichever corners they are.
ui::Rect spannedRect(ui::Offset a, ui::Offset b);

// The pointer drawing of a new element on one page: the document view
// pushes the gesture's events (positions in the view's own coordinates) and
// the session handles them strictly one after another, since each step may
// wait for the engine. Kinds supply the steps. Made shared; the editor keeps
// the current one until its release or cancel has been handled.
class InsertSession : public std::enable_shared_from_this<InsertSession> {
 public:
  // Takes the active kind of the editor's current mode.
  explicit InsertSession(BucketBase& bucket);
  virtual ~InsertSession();
  InsertSession(const InsertSession&) = delete;
  InsertSession& operator=(const InsertSession&) = delete;

  BucketBase& bucket() const { return *bucket_; }
  Editor& editor() const;
  const ElementTypePtr& activeType() const { return activeType_; }
  // The element being drawn, once a kind has made one.
  virtual PDFElement* insertingElement() const { return nullptr; }

  // Ignored once a release or cancel was pushed.
  void push(const ui::PointerEvent& event);

  // Page space.
  ui::Offset startPosition() const { return startPosition_; }
  ui::Offset currentPosition() const { return currentPosition_; }
  // The loop's clock at the latest push; the creation time at first.
  ui::Duration lastEventTime() const { return lastEventTime_; }
  bool idle() const { return idle_; }
  // What onStart answered; false until the press was handled.
  bool started() const { return started_; }
  // A release or cancel was pushed.
  bool finished() const { return finished_; }
  // The event being handled, for the steps.
  const ui::PointerEvent& currentEvent() const { return currentEvent_; }
  bool insertOnClick() const { return insertOnClick_; }
  void setInsertOnClick(bool value) { insertOnClick_ = value; }

  // Spanned by the press and the latest position: in page space, and in
  // view pixels (empty until the view has a frame).
  ui::Rect placeholderRect() const;
  ui::Rect placeholderScreenRect() const;

 protected:
  // For kinds that bring the gesture to a size of their own at the release.
  void setPositions(ui::Offset start, ui::Offset current) {
    startPosition_ = start;
    currentPosition_ = current;
  }
  // Whether the gesture goes on. A session that makes its element only at
  // the release needs none of its own.
  virtual ui::Future<bool> onStart() { return ui::Future<bool>::fromValue(true); }
  virtual ui::Future<void> onMove() { return ui::Future<void>::fromValue(); }
  virtual ui::Future<void> onEnd() { return ui::Future<void>::fromValue(); }
  // A started gesture was cancelled: what was made so far goes.
  virtual ui::Future<void> onCancel() { return ui::Future<void>::fromValue(); }
  // On the next turn of the loop, when the element is still there: selects
  // it and, with `startEditing`, starts editing it, then runs `whenEditing`
  // if its editing did start; `whenEditing`, and what it holds, is let go
  // once that is decided.
  void selectLater(std::shared_ptr<PDFElement> element, bool startEditing,
                   std::function<void()> whenEditing = {});

 private:
  ui::Future<void> process();
  ui::Offset toPage(ui::Offset viewPoint) const;
  // The editor lets the session go, unless a newer one has replaced it.
  void leaveEditor();

  BucketBase* bucket_;
  std::weak_ptr<int> storeLifetime_;
  // The editor outlives the page's store: a page the engine drops mid-gesture
  // takes the store, not the editor that must let the session go.
  Editor* editor_;
  std::weak_ptr<int> editorLifetime_;
  ElementTypePtr activeType_;
  ui::Offset startPosition_;
  ui::Offset currentPosition_;
  ui::Duration lastEventTime_;
  std::deque<ui::PointerEvent> queue_;
  ui::PointerEvent currentEvent_;
  bool idle_ = true;
  bool started_ = false;
  bool finished_ = false;
  bool insertOnClick_ = false;
};

// A session whose kind inserts into stores of type Store.
template <class Store>
class TypedInsertSession : public InsertSession {
 public:
  explicit TypedInsertSession(Store& bucket) : InsertSession(bucket) {}
  Store& bucket() const { return static_cast<Store&>(InsertSession::bucket()); }
};

}  // namespace folivra
