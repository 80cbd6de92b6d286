/*
 * Turns the pointer events of one gesture into the steps onStart, onMove, onEnd and onCancel. push
 * queues each event and starts process when none is running; process takes the events one by one,
 * waits for each step and finally has the editor let go of the session. Two lifetime tokens guard
 * it: one for the page's store, checked before the page is used, and one for the editor.
 */
#include "pdf/src/insert_session.h"

#include <algorithm>

#include "base/src/logger.h"
#include "base/src/stack_trace.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/mode.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

InsertSession::InsertSession(BucketBase& bucket)
    : bucket_(&bucket),
      storeLifetime_(bucket.lifetime()),
      editor_(&bucket.editor()),
      editorLifetime_(editor_->lifetime()),
      activeType_(bucket.editor().mode().activeType()),
      lastEventTime_(ui::EventLoop::current().now()) {}

InsertSession::~InsertSession() = default;

Editor& InsertSession::editor() const { return *editor_; }

void InsertSession::push(const ui::PointerEvent& event) {
  if (finished_) return;
  queue_.push_back(event);
  lastEventTime_ = ui::EventLoop::current().now();
  if (event.isUpOrCancel()) finished_ = true;
  // A running process picks the event up itself; a second one would let steps overlap. If a move
  // and a release arrive while onStart waits, they are queued and handled in that order
  // afterwards.
  if (idle_) ui::unawaited(process(), "InsertSession.process");
}

ui::Future<void> InsertSession::process() {
  // The editor may let the session go while a step waits.
  std::shared_ptr<InsertSession> self = shared_from_this();
  idle_ = false;
  while (!queue_.empty()) {
    // A page that went away takes its store, and the gesture, with it.
    if (storeLifetime_.expired()) {
      queue_.clear();
      leaveEditor();
      break;
    }
    // Copied, since the queue's front is removed next and the steps read it through
    // currentEvent().
    currentEvent_ = queue_.front();
    queue_.pop_front();
    const ui::PointerEventType type = currentEvent_.type;
    if (type != ui::PointerEventType::down && type != ui::PointerEventType::move && !currentEvent_.isUpOrCancel())
      continue;
    // A failing step is reported; the gesture goes on to its end, so that
    // the session never stays current with nobody handling its events.
    try {
      // Set for a release as well, so onEnd sees the point where the pointer was let go.
      currentPosition_ = toPage(currentEvent_.localPosition);
      if (type == ui::PointerEventType::down) {
        startPosition_ = currentPosition_;
        // If this answers false or throws, started_ stays false and later events run no step, yet
        // the release still ends the session.
        started_ = co_await onStart();
      } else if (started_ && type == ui::PointerEventType::move) {
        co_await onMove();
      } else if (started_ && type == ui::PointerEventType::up) {
        co_await onEnd();
      } else if (started_ && type == ui::PointerEventType::cancel) {
        co_await onCancel();
      }
    } catch (...) {
      Logger::captureException(std::current_exception(), currentStackTrace());
    }
    // Outside the try, so that a throwing onEnd or onCancel still gets here.
    if (currentEvent_.isUpOrCancel()) leaveEditor();
  }
  idle_ = true;
}

void InsertSession::leaveEditor() {
  if (editorLifetime_.expired()) return;
  Editor& owner = editor();
  if (owner.currentInsertSession().get() == this) owner.setCurrentInsertSession(nullptr);
}

// Goes from view to document to page coordinates; where that is not possible, the point comes back
// unconverted.
ui::Offset InsertSession::toPage(ui::Offset viewPoint) const {
  if (storeLifetime_.expired()) return viewPoint;
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  // Nothing is drawn, so nothing pressed on, before the first frame.
  if (!viewport || !viewport->didReceiveFirstFrame()) return viewPoint;
  return PDFViewport::documentToPage(viewport->viewportToDocument(viewPoint), bucket_->page());
}

void InsertSession::selectLater(std::shared_ptr<PDFElement> element, bool startEditing,
                                std::function<void()> whenEditing) {
  std::weak_ptr<int> alive = storeLifetime_;
  Editor* owner = editor_;
  // Captures no session, as the editor may have dropped it by the next turn.
  ui::EventLoop::current().post([alive, owner, element = std::move(element), startEditing,
                                 whenEditing = std::move(whenEditing)]() mutable {
    // The page, and with it the element, may have gone meanwhile.
    if (alive.expired() || element->deleted()) return;
    // The values are passed as parameters, which the coroutine's frame keeps; captures would die
    // with the lambda at the first wait.
    ui::unawaited(
        [](Editor* owner, std::shared_ptr<PDFElement> element, bool startEditing,
           std::function<void()> whenEditing) -> ui::Future<void> {
          co_await owner->select(element);
          // The selection may have moved on during the wait; editing must not start on another
          // element.
          if (!startEditing || owner->selectedElement() != element) co_return;
          owner->startEditSelectedElement();
          if (whenEditing && owner->editingElement()) whenEditing();
        }(owner, element, startEditing, std::move(whenEditing)),
        "InsertSession.select");
  });
}

// The points (30, 10) and (10, 40) give left 10, top 10, right 30, bottom 40.
ui::Rect spannedRect(ui::Offset a, ui::Offset b) {
  return ui::Rect::fromLTRB(std::min(a.dx, b.dx), std::min(a.dy, b.dy), std::max(a.dx, b.dx), std::max(a.dy, b.dy));
}

ui::Rect InsertSession::placeholderRect() const { return spannedRect(startPosition_, currentPosition_); }

ui::Rect InsertSession::placeholderScreenRect() const {
  // The page the rectangle lay on has gone.
  if (storeLifetime_.expired()) return {};
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame()) return {};
  return viewport->pageToViewportRect(placeholderRect(), bucket_->page());
}

}  // namespace folivra
