#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/src/logger.h"
#include "base/src/native_message.h"
#include "pdf/src/attribute.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/element_type.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"
#include "ui/painting/geometry.h"

namespace folivra {

class BucketBase;
class DragSession;
class Editor;
class InsertSession;
class PDFPage;

// The arrow-key nudges of a selected element.
enum class MoveDirection { left, right, up, down };

// One object the user can select on a page: an annotation or a piece of page
// content. It mirrors one engine record ("props", whose "id" is the engine's
// id), sends every change as "/Update" and merges the engine's reply back.
// Kinds replace the virtual operations; the base gives what most share.
// Elements live in their page's store and stay alive in undo steps after
// they left it. Loop thread only.
class PDFElement : public ui::ChangeNotifier, public Logging, public std::enable_shared_from_this<PDFElement> {
 public:
  // An element is never committed smaller than this outside its insertion.
  static constexpr double kMinimumSize = 8;
  // How far repaint hints reach beyond the rectangles they cover.
  static constexpr double kInvalidRectMargin = 2;

  using ModifyMessage = std::function<void(nlohmann::json& message)>;

  PDFElement(ElementTypePtr type, BucketBase& bucket, nlohmann::json props);
  ~PDFElement() override;

  const ElementTypePtr& type() const { return type_; }
  BucketBase& bucket() const { return *bucket_; }
  // The engine record; the attribute set reads and writes this very map.
  nlohmann::json& props() { return props_; }
  const nlohmann::json& props() const { return props_; }
  bool inserted() const { return inserted_; }
  bool deleted() const { return deleted_; }
  void setDeleted(bool deleted) { deleted_ = deleted; }

  // props "id"; 0 while the engine does not know the element.
  std::int64_t id() const;
  PDFPage& page() const;
  Editor& editor() const;
  // "ANNOTATION" or "CONTENT": the domain of the owning store.
  const std::string& domain() const;
  // Whether the owning store (and with it its page) still exists.
  bool storeAlive() const { return !storeLifetime_.expired(); }
  bool isSelected() const;
  bool isEditing() const;
  // Being drawn by the editor's current insert session.
  bool isInserting() const;
  // In document space, and in view pixels (empty until the viewport has a frame).
  ui::Rect documentRect() const;
  ui::Rect viewportRect() const;

  // --- Operations kinds replace ---
  virtual AttributeSet& attributes() = 0;
  const AttributeSet& attributes() const { return const_cast<PDFElement*>(this)->attributes(); }
  // Page space.
  virtual ui::Rect rect() const;
  // Refuses (reports) a NaN or infinite side; an equal rectangle changes nothing;
  // otherwise the rectangle attribute is set and committed.
  virtual ui::Future<void> setRect(const ui::Rect& rect);
  virtual void onMoved(ui::Offset offset);
  virtual std::string draggableBodyName() const { return "move"; }
  virtual std::vector<std::string> draggableHandleNames() const;
  virtual double itemPaddingForDragging() const { return 4; }
  virtual bool draggableAreasEnabled() const { return true; }
  virtual bool keepAspectRatio() const { return false; }
  // Page space: where drags and nudges keep the element (movement_bounds.h).
  virtual ui::Rect movementBounds() const { return ui::Rect::largest(); }
  // A drag of one of the element's areas (drag_session.h).
  virtual void onDragStart(DragSession&) {}
  // Follows the pointer: the session's rectangle, committed.
  virtual void onDragUpdate(DragSession& session);
  // One undo step back to where the drag started, when the element moved.
  virtual void onDragEnd(DragSession& session);
  // Makes the areas, or gives the existing ones their new rectangles.
  virtual void buildDraggableAreas();
  // One area of `name` for the element's rectangle grown by `padding`; kinds
  // whose handles are not the rectangle's corners and edges place their own.
  virtual std::shared_ptr<DraggableArea> makeDraggableArea(const std::string& name, const ui::Rect& rect,
                                                           double padding);
  // Left and top edges inside, right and bottom outside.
  virtual bool hitTest(ui::Offset pagePoint) const { return rect().contains(pagePoint); }
  virtual void onSelected() {}
  virtual void onUnselected() {}
  virtual void onStartEdit() {}
  virtual ui::Future<void> onEndEdit() { return ui::Future<void>::fromValue(); }
  // Completes once what was typed into the element so far is in the
  // document, without ending the editing.
  virtual ui::Future<void> whenEditsSent() { return ui::Future<void>::fromValue(); }
  // Whether whenEditsSent() would change the document: what a save that
  // finds the document unchanged must still write.
  virtual bool holdsUnsentEdits() const { return false; }
  // True when the element undid (redid) a step of its own.
  virtual bool handleUndo() { return false; }
  virtual bool handleRedo() { return false; }
  virtual ui::Future<void> willInsert(InsertSession*) { return ui::Future<void>::fromValue(); }
  // Sends `delta` as "/Update" and merges the reply; see element.cpp.
  virtual ui::Future<void> updateAndCommit(nlohmann::json delta, ModifyMessage modifyMessage = nullptr);
  virtual void onUpdateReply(const nlohmann::json&) {}
  // Runs while an attribute change is open: its commits join that change.
  virtual void onAttributeChanged(Attribute) {}
  virtual std::string clipboardFormat() const { return "text"; }
  // The clipboard payload: a text, or an image file's path; none when there is nothing.
  virtual ui::Future<std::optional<std::string>> copy() {
    return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
  }
  virtual bool canCopyAsElement() const { return true; }
  virtual bool recordsAttributeUndo() const { return true; }

  // --- The rest ---
  bool canCut() const { return canCopyAsElement(); }
  // Writes into props; sends nothing.
  void updateLocal(const nlohmann::json& delta);
  // Posted on the editor's connection with the kind bound.
  ui::Future<NativeMessagePtr> postMessage(nlohmann::json message);
  // The store's "/Insert" reply: a success marks the element inserted and
  // merges the engine's record, then sends the changes made meanwhile.
  void handleInsertReply(const NativeMessage& reply);
  // The store's "/Insert" was sent: changes made before its reply wait for the id.
  void onInsertSent() { insertPending_ = true; }
  // Between "/Insert" and its reply: the engine has the element, not yet its id.
  bool awaitingInsertReply() const { return insertPending_; }
  // Ends an edit first; with an undo step.
  ui::Future<void> deleteElement();
  ui::Future<void> deleteNoUndo();
  // Back at `place` in its store's list.
  ui::Future<void> undelete(std::ptrdiff_t place);
  // One page unit in that direction.
  void move(MoveDirection direction);
  // The rectangle a text block laid itself out in.
  void onNativeRectUpdated(const ui::Rect& rect);

  // The session of a pointer pressed on `area`, with this element's drag
  // hooks; it becomes the editor's current drag session.
  std::shared_ptr<DragSession> createDragSession(std::shared_ptr<DraggableArea> area);

  // Built on first use; none for a body named "none".
  std::shared_ptr<DraggableArea> draggableBody();
  const std::vector<std::shared_ptr<DraggableArea>>& draggableHandles();
  void resetDraggableAreas();

  // "<kind> #<id>".
  std::string toString() const;

 protected:
  // Subclasses call it once their attribute set exists: it routes the set's
  // changes to the element.
  void ownAttributes(AttributeSet& attributes);

 private:
  void ensureDraggableAreas();
  // The attribute set's change: an undo step, the kind's follow-up hook and
  // one commit with a repaint hint.
  void handleAttributeChange(Attribute attribute, const AttributeValue& oldValue, const AttributeValue& newValue,
                             nlohmann::json delta);
  ui::Future<void> commitAttributeChange(nlohmann::json delta, ui::Rect invalidRect);
  // Logs a failed reply; true when it failed.
  bool replyFailed(const std::string& name, const NativeMessage& reply) const;

  ElementTypePtr type_;
  BucketBase* bucket_;
  std::weak_ptr<int> storeLifetime_;
  nlohmann::json props_;
  bool inserted_ = false;
  bool deleted_ = false;
  // Open while an attribute change runs the kind's hook.
  std::optional<nlohmann::json> pendingBatch_;
  // Between "/Insert" and its reply the engine has no id to update: changes
  // wait here and go out once the reply brings the id.
  bool insertPending_ = false;
  std::optional<nlohmann::json> deltaAwaitingId_;
  std::vector<ModifyMessage> modifiersAwaitingId_;
  // The commit of the latest attribute change, for setRect and undo to await.
  ui::Future<void> lastAttributeCommit_ = ui::Future<void>::fromValue();
  std::shared_ptr<DraggableArea> draggableBody_;
  std::vector<std::shared_ptr<DraggableArea>> draggableHandles_;
};

}  // namespace folivra
