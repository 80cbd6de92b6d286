/*
 * Carries an element's changes to the engine and merges the answers into the props map. A changed
 * attribute runs through handleAttributeChange and commitAttributeChange to updateAndCommit, which
 * holds the delta until an insertion's id arrives, folds it into an open batch, or posts it as
 * "/Update". Drags and nudges end in setRect and so take the same route. The store is only pointed
 * at, not owned, so storeAlive decides whether page and editor may still be reached, above all
 * after a wait. The drag areas are derived from the rectangle and are rebuilt once a reply has
 * been merged.
 */
#include "pdf/src/element.h"

#include <algorithm>
#include <cmath>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "base/src/undo_manager.h"
#include "pdf/src/bucket.h"
#include "pdf/src/document.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/draggable_area_list.h"
#include "pdf/src/editor.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/movement_bounds.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

using nlohmann::json;

namespace {

// An infinite side cannot be written as JSON (it would reach the engine as null).
bool unsendable(const ui::Rect& rect) {
  // isfinite is false for NaN as well as for both infinities, so one test a side covers them.
  return !std::isfinite(rect.left) || !std::isfinite(rect.top) || !std::isfinite(rect.right) ||
         !std::isfinite(rect.bottom);
}

}  // namespace

PDFElement::PDFElement(ElementTypePtr type, BucketBase& bucket, json props)
    : type_(std::move(type)), bucket_(&bucket), storeLifetime_(bucket.lifetime()), props_(std::move(props)) {
  // The lookups and merges below need an object; any other value becomes an empty one, and id()
  // then gives 0.
  if (!props_.is_object()) props_ = json::object();
}

PDFElement::~PDFElement() = default;

// The callback holds a bare this, so the set must not report changes once the element is gone.
void PDFElement::ownAttributes(AttributeSet& attributes) {
  attributes.setOnChanged([this](Attribute attribute, const AttributeValue& oldValue, const AttributeValue& newValue,
                                 const json& delta) { handleAttributeChange(attribute, oldValue, newValue, delta); });
}

std::int64_t PDFElement::id() const {
  // A missing id, a text or a floating-point number all give 0, which updateAndCommit takes as
  // having no id.
  auto found = props_.find("id");
  return found != props_.end() && found->is_number_integer() ? found->get<std::int64_t>() : 0;
}

// This, editor() and domain() follow the bare store pointer, so code that can run after the store
// has gone must check storeAlive() first.
PDFPage& PDFElement::page() const { return bucket_->page(); }

Editor& PDFElement::editor() const { return bucket_->editor(); }

const std::string& PDFElement::domain() const { return bucket_->domain(); }

// The store check comes first because editor() goes through the store.
bool PDFElement::isSelected() const { return storeAlive() && editor().selectedElement().get() == this; }

bool PDFElement::isEditing() const { return isSelected() && editor().editingElement(); }

bool PDFElement::isInserting() const {
  if (!storeAlive()) return false;
  const auto& session = editor().currentInsertSession();
  return session && session->insertingElement() == this;
}

ui::Rect PDFElement::documentRect() const { return rect().shift(page().rect().topLeft()); }

ui::Rect PDFElement::viewportRect() const {
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  if (!viewport || !viewport->didReceiveFirstFrame()) return {};
  return viewport->documentToViewportRect(documentRect());
}

ui::Rect PDFElement::rect() const { return attributes().rect().value_or(ui::Rect{}); }

std::vector<std::string> PDFElement::draggableHandleNames() const {
  return {"left", "right", "top", "bottom", "topLeft", "bottomLeft", "topRight", "bottomRight"};
}

ui::Future<void> PDFElement::setRect(const ui::Rect& rect) {
  if (unsendable(rect)) {
    Logger::captureException(RectHasNaNError(rect), currentStackTrace());
    return ui::Future<void>::fromValue();
  }
  if (attributes().rect() == rect) return ui::Future<void>::fromValue();
  // Setting the attribute calls back into handleAttributeChange, which replaces
  // lastAttributeCommit_. The field is therefore read only afterwards: read earlier, it would be
  // the commit of the previous change.
  attributes().setRect(rect);
  return lastAttributeCommit_;
}

void PDFElement::onDragUpdate(DragSession& session) {
  ui::unawaited(setRect(session.rect()), "PDFElement.onDragUpdate");
}

void PDFElement::onDragEnd(DragSession& session) {
  // A press that never passed the slop, or came back to where it started,
  // left the element where it was: a step would undo nothing.
  if (!session.dragged() || rect() == session.startRect()) return;
  // Only an area named "move" counts as a move; a drag of the handle "topLeft" in the domain
  // "CONTENT" gets a label starting with "Resize CONTENT".
  const std::string label = std::string(session.area().name() == "move" ? "Move" : "Resize") + " " + domain() +
                            " (" + type_->type + ")";
  // The step owns the element, so it can still run after the element has left its store's list.
  editor().undoManager().push(label, [self = shared_from_this(), start = session.startRect()] {
    return self->setRect(start);
  });
}

std::shared_ptr<DragSession> PDFElement::createDragSession(std::shared_ptr<DraggableArea> area) {
  // The hooks keep the element alive for as long as the session lives.
  std::shared_ptr<PDFElement> self = shared_from_this();
  return DragSession::create(
      std::move(area), [self](DragSession& session) { self->onDragEnd(session); },
      [self](DragSession& session) { self->onDragStart(session); },
      [self](DragSession& session) { self->onDragUpdate(session); }, rect(), keepAspectRatio(),
      movementBounds());
}

void PDFElement::onMoved(ui::Offset offset) {
  const ui::Rect from = rect();
  ui::unawaited(setRect(from.shift(movementWithin(from, offset, movementBounds()))), "PDFElement.onMoved");
}

void PDFElement::move(MoveDirection direction) {
  switch (direction) {
    case MoveDirection::left: onMoved({-1, 0}); return;
    case MoveDirection::right: onMoved({1, 0}); return;
    // Page y grows downward, so up is negative: a top edge at 20 goes to 19 if the bounds allow
    // the step.
    case MoveDirection::up: onMoved({0, -1}); return;
    case MoveDirection::down: onMoved({0, 1}); return;
  }
}

// Merges top-level keys only: a nested object replaces the old one whole, a null is stored as
// null, and keys not named in the delta stay.
void PDFElement::updateLocal(const json& delta) {
  if (delta.is_object()) props_.update(delta);
}

ui::Future<NativeMessagePtr> PDFElement::postMessage(json message) {
  return bucket_->postMessage(std::move(message), type_);
}

bool PDFElement::replyFailed(const std::string& name, const NativeMessage& reply) const {
  // A reply that reports success but carries "_error" counts as failed too.
  if (reply.success() && !reply.map().contains("_error")) return false;
  logWarn("[" + type_->type + "] " + name + " 失败,跳过回复处理: " + reply.toString());
  return true;
}

void PDFElement::handleInsertReply(const NativeMessage& reply) {
  // All three waiting fields are cleared before the reply is judged. After a failed insertion the
  // queued changes are dropped, and later ones no longer queue for an id that will not come.
  insertPending_ = false;
  std::optional<json> waiting = std::exchange(deltaAwaitingId_, std::nullopt);
  std::vector<ModifyMessage> modifiers = std::exchange(modifiersAwaitingId_, {});
  if (replyFailed("/Insert", reply)) return;
  inserted_ = true;
  const json& data = reply["data"];
  if (data.is_object()) {
    auto props = data.find("props");
    if (props != data.end() && props->is_object()) props_.update(*props);
  }
  // The record was merged above, so id() can now find the new id. A deleted element sends nothing,
  // as updateAndCommit would only log an error for it.
  if (!waiting || deleted_) return;
  // Everything queued goes out as one message. The modifiers run in the order they were queued, so
  // a key that two of them set keeps the later value.
  ui::unawaited(updateAndCommit(std::move(*waiting),
                                [modifiers = std::move(modifiers)](json& message) {
                                  for (const ModifyMessage& modify : modifiers) modify(message);
                                }),
                "PDFElement.handleInsertReply");
}

void PDFElement::handleAttributeChange(Attribute attribute, const AttributeValue& oldValue,
                                       const AttributeValue& newValue, json delta) {
  (void)newValue;
  if (!storeAlive()) return;
  if (recordsAttributeUndo()) {
    std::weak_ptr<PDFElement> weak = weak_from_this();
    // The step holds the element weakly and does nothing once the element or its store is gone.
    // Otherwise setting the old value comes back through this method and is committed like any
    // other change.
    editor().undoManager().push("Change " + logTag(), [weak, attribute, oldValue] {
      auto element = weak.lock();
      if (!element || !element->storeAlive()) return ui::Future<void>::fromValue();
      element->attributes().setValue(attribute, oldValue);
      return element->lastAttributeCommit_;
    });
  }
  // While the batch is open, updateAndCommit adds the hook's deltas to it instead of posting them.
  // They are merged over the attribute's own delta, so the hook wins on a shared key, and the
  // whole change goes out as one commit.
  pendingBatch_ = json::object();
  onAttributeChanged(attribute);
  json batch = std::move(*pendingBatch_);
  pendingBatch_.reset();
  if (!delta.is_object()) delta = json::object();
  delta.update(batch);
  // The hint must cover the old place as well, or the element's former image could stay on screen.
  // A move from (10, 10, 50, 30) to (40, 10, 80, 30) joins to (10, 10, 80, 30), and the margin of
  // 2 makes it (8, 8, 82, 32).
  ui::Rect hint = rect();
  if (attribute == Attribute::rect) {
    if (const ui::Rect* old = std::get_if<ui::Rect>(&oldValue)) hint = old->expandToInclude(hint);
  }
  hint = hint.inflate(kInvalidRectMargin);
  lastAttributeCommit_ = commitAttributeChange(std::move(delta), hint);
}

ui::Future<void> PDFElement::commitAttributeChange(json delta, ui::Rect invalidRect) {
  // Keeps the element alive across the wait, since listeners are notified after it. lock() gives
  // null where shared_from_this() would throw, for an element no shared pointer owns.
  std::shared_ptr<PDFElement> self = weak_from_this().lock();
  co_await updateAndCommit(std::move(delta), [invalidRect](json& message) {
    message["invalidRect"] = rectToJson(invalidRect);
  });
  notifyListeners();
}

ui::Future<void> PDFElement::updateAndCommit(json delta, ModifyMessage modifyMessage) {
  if (deleted_) {
    logError("Element was deleted!\n" + toString() + "\n\n" + currentStackTrace());
    co_return;
  }
  if (!delta.is_object()) delta = json::object();
  // This test precedes the batch test, so while the insertion's reply is due even a hook's commit
  // goes to the waiting delta.
  if (id() <= 0) {
    if (insertPending_) {
      // Sent once the insertion's reply brings the id; later values win.
      if (!deltaAwaitingId_) deltaAwaitingId_ = json::object();
      deltaAwaitingId_->update(delta);
      if (modifyMessage) modifiersAwaitingId_.push_back(std::move(modifyMessage));
      co_return;
    }
    logWarn("[element] 元素没有有效 id,跳过 /Update: " + type_->type);
    co_return;
  }
  if (pendingBatch_) {
    pendingBatch_->update(delta);
    co_return;
  }
  if (!storeAlive()) co_return;
  // The message gets its own copy of the delta, which is read again after the wait.
  json message{{"_name", "/Update"}, {"_handler", domain()}, {"pageId", page().pageId()}, {"id", id()}, {"props", delta}};
  if (isInserting()) {
    message["isInserting"] = true;
  } else if (delta.contains("rect")) {
    const ui::Rect r = rectFromJson(delta["rect"]);
    // Left and top stay and the size grows right and down: 3 by 20 at (100, 50) is sent as 8 by
    // 20, ending at (108, 70). Only the message is altered, not the delta or props.
    if (r.width() < kMinimumSize || r.height() < kMinimumSize) {
      message["props"]["rect"] = rectToJson(
          ui::Rect::fromLTWH(r.left, r.top, std::max(r.width(), kMinimumSize), std::max(r.height(), kMinimumSize)));
    }
  }
  // Runs last, so a modifier sees the finished message and can override any part of it.
  if (modifyMessage) modifyMessage(message);
  std::shared_ptr<PDFElement> self = weak_from_this().lock();
  NativeMessagePtr reply = co_await postMessage(std::move(message));
  if (!storeAlive() || replyFailed("/Update", *reply)) co_return;
  const json& data = (*reply)["data"];
  if (!data.is_object()) co_return;
  bool rectChanged = delta.contains("rect");
  auto props = data.find("props");
  if (props != data.end() && props->is_object()) {
    rectChanged = rectChanged || props->contains("rect");
    props_.update(*props);
  }
  // Rebuilt after the merge, so the areas follow the rectangle the engine answered with, even when
  // the delta itself had none.
  if (rectChanged) buildDraggableAreas();
  onUpdateReply(data);
}

ui::Future<void> PDFElement::deleteElement() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (!storeAlive()) co_return;
  // Editing ends before deleted_ is set, because updateAndCommit refuses a deleted element and the
  // last edits would be lost. The flag is tested after the wait, as another deletion may have
  // finished meanwhile.
  if (isEditing()) {
    co_await editor().endEditSelectedElement();
    if (!storeAlive()) co_return;
  }
  if (deleted_) co_return;
  deleted_ = true;
  co_await bucket_->deleteElement(self, true);
}

ui::Future<void> PDFElement::deleteNoUndo() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (deleted_ || !storeAlive()) co_return;
  deleted_ = true;
  co_await bucket_->deleteElement(self, false);
}

ui::Future<void> PDFElement::undelete(std::ptrdiff_t place) {
  std::shared_ptr<PDFElement> self = shared_from_this();
  if (!deleted_ || !storeAlive()) co_return;
  // Cleared before the wait so that updates made while the store puts the element back are not
  // refused.
  deleted_ = false;
  // An element the store could not put back stays deleted.
  if (!co_await bucket_->undelete(self, place)) deleted_ = true;
}

void PDFElement::onNativeRectUpdated(const ui::Rect& rect) {
  // Written straight into props, past the attribute set's setter, so it makes neither an undo step
  // nor an "/Update".
  props_["rect"] = rectToJson(rect);
  buildDraggableAreas();
}

void PDFElement::buildDraggableAreas() {
  const ui::Rect r = rect();
  const double padding = itemPaddingForDragging();
  const std::string bodyName = draggableBodyName();
  if (bodyName == "none") {
    draggableBody_.reset();
  } else {
    auto made = makeDraggableArea(bodyName, r, padding);
    // An existing body is moved rather than replaced, so whoever holds it sees the new rectangle.
    if (draggableBody_)
      draggableBody_->setRect(made->rect());
    else
      draggableBody_ = std::move(made);
  }
  for (const std::string& name : draggableHandleNames()) {
    placeDraggableArea(draggableHandles_, makeDraggableArea(name, r, padding));
  }
  // A tap on the body is taken, and does nothing.
  if (draggableBody_) draggableBody_->setOnTap([](ui::Offset) {});
}

std::shared_ptr<DraggableArea> PDFElement::makeDraggableArea(const std::string& name, const ui::Rect& rect,
                                                            double padding) {
  return DraggableArea::create(name, rect, page(), padding);
}

void PDFElement::ensureDraggableAreas() {
  // The body alone tells whether the areas exist; with a body named "none" the handles are placed
  // anew at each call.
  if (!draggableBody_) buildDraggableAreas();
}

std::shared_ptr<DraggableArea> PDFElement::draggableBody() {
  ensureDraggableAreas();
  return draggableBody_;
}

// The returned list is the element's own: a rebuild or reset changes it under the caller, so copy
// it to keep it.
const std::vector<std::shared_ptr<DraggableArea>>& PDFElement::draggableHandles() {
  ensureDraggableAreas();
  return draggableHandles_;
}

void PDFElement::resetDraggableAreas() {
  draggableBody_.reset();
  draggableHandles_.clear();
}

std::string PDFElement::toString() const { return type_->type + " #" + std::to_string(id()); }

}  // namespace folivra
