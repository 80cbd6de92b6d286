/*
 * Keeps the element list of one page and domain in step with the engine through /Load, /Insert,
 * /Delete and /Undelete messages. Insertions and deletions change the list first and are rolled
 * back when the engine refuses, while an undeletion waits for the engine's consent. Undo steps
 * call back into the same methods, and each restored element records the step that removes it
 * again. The store can be destroyed while a coroutine waits, so the coroutines take a lifetime
 * token before suspending and test it before touching members again.
 */
#include "pdf/src/bucket.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "base/src/geometry_json.h"
#include "base/src/stack_trace.h"
#include "base/src/undo_manager.h"
#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"

namespace folivra {

using nlohmann::json;

namespace {

std::string describe(const PDFElement& element) {
  return element.type()->type + " #" + std::to_string(element.id());
}

std::string errorText(const NativeMessage& reply) {
  const json& error = reply["_error"];
  if (error.is_null()) return "(无错误信息)";
  return error.is_string() ? error.get<std::string>() : error.dump();
}

}  // namespace

BucketBase::BucketBase(PDFPage& page, std::string_view domain) : page_(page), domain_(domain) {}

BucketBase::~BucketBase() = default;

Editor& BucketBase::editor() const { return page_.document().editor(); }

UndoManager& BucketBase::undoManager() const { return editor().undoManager(); }

Mode& BucketBase::mode() const {
  if (isAnnotationStore()) return editor().annotationMode();
  return editor().contentMode();
}

ui::Future<std::vector<BucketBase::ElementPtr>> BucketBase::elements() {
  // Taken before the await: once the store is gone, even calling lifetime() on resumption would
  // touch a dead object.
  std::weak_ptr<int> alive = lifetime();
  co_await ensureLoaded();
  if (alive.expired()) co_return std::vector<ElementPtr>{};
  co_return elements_;
}

ui::Future<NativeMessagePtr> BucketBase::postMessage(json message, ElementTypePtr kind) {
  PDFChannel* channel = editor().channel();
  // Without a channel the caller gets an already completed future, so it needs no separate path
  // for a closed connection.
  if (!channel) return ui::Future<NativeMessagePtr>::fromValue(NativeMessage::empty());
  PostOptions options{.handler = domain_, .reportFailure = false};
  if (kind) options.element = ElementTag{kind->type, kind->domain};
  return channel->post(std::move(message), std::move(options));
}

void BucketBase::onChanged() {
  // Only annotation changes reach the document; for a content store this does nothing.
  if (isAnnotationStore()) page_.document().onAnnotationsChanged(page_);
}

ui::Future<void> BucketBase::loadImpl() {
  std::weak_ptr<int> alive = lifetime();
  json request{{"_name", "/Load"}, {"pageId", page_.pageId()}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  if (alive.expired()) co_return;
  const json& data = (*reply)["data"];
  // A reply without an array ends the load with a warning, not an exception, and adds nothing to
  // the list.
  if (!data.is_array()) {
    logWarn("[bucket] /Load 未返回 data: " + errorText(*reply));
    co_return;
  }
  for (const json& record : data) decodeAndAdd(record);
}

BucketBase::ElementPtr BucketBase::decodeAndAdd(const json& record) {
  if (!record.is_object()) return nullptr;
  // An error in the record is reported but does not end the work: the record is still decoded
  // below and may yield an element.
  if (auto error = record.find("_error"); error != record.end())
    Logger::captureErrorMessage(error->is_string() ? error->get<std::string>() : error->dump());
  ElementPtr element;
  try {
    element = decodeElement(record);
  } catch (const std::exception& error) {
    // One malformed record must not keep the page's other elements away.
    Logger::captureException(std::string("[bucket] record ") + record.value("id", json()).dump() +
                                 " could not be decoded, skipped: " + error.what(),
                             currentStackTrace());
    return nullptr;
  }
  // An unsupported kind is passed over without a log entry, unlike a record that throws.
  if (!element) return nullptr;
  elements_.push_back(element);
  // Runs once per decoded record, so loading 50 annotations notifies the document 50 times.
  onChanged();
  return element;
}

ui::Future<BucketBase::ElementPtr> BucketBase::didFinishPasting(std::int64_t id) {
  std::weak_ptr<int> alive = lifetime();
  co_await ensureLoaded();
  if (alive.expired()) co_return nullptr;
  json request{{"_name", "/Load"}, {"pageId", page_.pageId()}, {"id", id}};
  NativeMessagePtr reply = co_await postMessage(std::move(request));
  if (alive.expired()) co_return nullptr;
  const json& data = (*reply)["data"];
  // The request names one id, so no record or several count as a failure and nothing is added.
  if (data.is_array() && data.size() == 1) co_return decodeAndAdd(data[0]);
  logWarn("[bucket] 粘贴后加载不到那个元素(id: " + std::to_string(id) + "): " + reply->toString());
  co_return nullptr;
}

ui::Future<bool> BucketBase::insert(ElementPtr element, InsertSession* session) {
  ui::unawaited(editor().select(nullptr), "Bucket.insert");
  std::weak_ptr<int> alive = lifetime();
  // Recorded before the first await, so the history follows the order in which insertions were
  // asked for, not the order of the engine's replies. The undo manager belongs to the editor and
  // can outlive this store, hence the token inside the action.
  undoManager().push("Insert " + element->type()->label, [this, alive, element] {
    if (alive.expired()) return ui::Future<void>::fromValue();
    return deleteElement(element);
  });
  co_await element->willInsert(session);
  if (alive.expired()) co_return false;
  co_return co_await insertNow(element);
}

ui::Future<bool> BucketBase::insertNow(ElementPtr element) {
  std::weak_ptr<int> alive = lifetime();
  co_await ensureLoaded();
  if (alive.expired()) co_return false;
  // The element joins the list before the engine answers. A deleteElement call during the wait can
  // therefore find and remove it, leaving the /Delete to this method, which will know the id.
  elements_.push_back(element);
  onChanged();
  element->onInsertSent();
  json request{{"_name", "/Insert"}, {"pageId", page_.pageId()}, {"props", element->props()}};
  NativeMessagePtr reply = co_await postMessage(std::move(request), element->type());
  if (alive.expired()) co_return false;
  element->handleInsertReply(*reply);
  // The list is checked as well as the deleted flag because `undelete` may have put the element
  // back during the wait, and it does not clear the flag itself. An element found in the list
  // stays on the engine.
  if (element->inserted()) {
    // Deleted while the reply was awaited: the engine must not keep it.
    if (element->deleted() && std::find(elements_.begin(), elements_.end(), element) == elements_.end())
      co_await sendDelete(element, std::ssize(elements_));
    co_return true;
  }
  logWarn("[bucket] /Insert 失败,丢掉本地元素: " + element->type()->type + " " + reply->toString());
  // Rolls back the early addition. If a deletion already took the element out, erasing finds
  // nothing and does no harm.
  std::erase(elements_, element);
  onChanged();
  co_return false;
}

// `place` is shared with deleteElement, which fills in the real index later. The action
// dereferences it when the step runs, not when it is recorded.
void BucketBase::pushDeleteStep(const ElementPtr& element, std::shared_ptr<const std::ptrdiff_t> place) {
  std::weak_ptr<int> alive = lifetime();
  undoManager().push("Delete " + element->type()->label, [this, alive, element, place] {
    if (alive.expired()) return ui::Future<void>::fromValue();
    return restore(element, *place);
  });
}

ui::Future<void> BucketBase::restore(ElementPtr element, std::ptrdiff_t place) {
  std::weak_ptr<int> alive = lifetime();
  // Read now: the undo manager's flags hold only while this step runs.
  const bool undoing = undoManager().undoing();
  co_await element->undelete(place);
  // If the element is still marked deleted, the restoration did not succeed, and no opposite step
  // is recorded.
  if (alive.expired() || element->deleted()) co_return;
  // The step that takes the element away again, so that the change can be
  // undone and redone more than once: a redo deletes it again, and an undo
  // after a redo takes back the re-insertion.
  undoManager().push((undoing ? "Delete " : "Insert ") + element->type()->label, [this, alive, element] {
    if (alive.expired()) return ui::Future<void>::fromValue();
    return deleteElement(element);
  });
}

// Marks the element and records the undo step at once, then waits for the load before taking the
// element out of the list and telling the engine. The index starts as the list's length, meaning
// the end: with five elements it is 5 until the third one is removed, when it becomes 2.
ui::Future<void> BucketBase::deleteElement(ElementPtr element, bool canUndo) {
  if (editor().selectedElement() == element) ui::unawaited(editor().select(nullptr), "Bucket.delete");
  element->setDeleted(true);
  // Known once the element leaves the list, which may come after deletions
  // asked for later have recorded their steps.
  auto place = std::make_shared<std::ptrdiff_t>(std::ssize(elements_));
  if (canUndo) pushDeleteStep(element, place);
  std::weak_ptr<int> alive = lifetime();
  co_await ensureLoaded();
  if (alive.expired()) co_return;
  auto found = std::find(elements_.begin(), elements_.end(), element);
  // A second deletion of the same element ends here, so the engine is not sent another /Delete for
  // it.
  if (found == elements_.end()) {
    logWarn("[bucket] 这个元素已经删过了,跳过 /Delete: " + describe(*element));
    co_return;
  }
  *place = found - elements_.begin();
  elements_.erase(found);
  onChanged();
  // The engine has the element but not yet its id: insertNow sends the
  // deletion once the reply brings it.
  if (element->awaitingInsertReply()) co_return;
  co_await sendDelete(std::move(element), *place);
}

ui::Future<void> BucketBase::sendDelete(ElementPtr element, std::ptrdiff_t place) {
  // An id of zero or below cannot address an element on the engine, so no message is sent.
  if (element->id() <= 0) {
    logWarn("[bucket] 元素没有有效 id,跳过 /Delete: " + element->type()->type);
    co_return;
  }
  std::weak_ptr<int> alive = lifetime();
  json request{{"_name", "/Delete"}, {"pageId", page_.pageId()}, {"id", element->id()}};
  NativeMessagePtr reply = co_await postMessage(std::move(request), element->type());
  // Success needs no further work, since the caller has already taken the element out of the list.
  if (alive.expired() || reply->success()) co_return;
  logWarn("[bucket] /Delete 失败: " + reply->toString());
  // The engine still shows the element: it goes back where it was.
  if (std::find(elements_.begin(), elements_.end(), element) != elements_.end()) co_return;
  // The list and the flag are both restored before the change is announced, so observers do not
  // meet a listed element that is still marked deleted.
  putBack(element, place);
  element->setDeleted(false);
  onChanged();
}

ui::Future<bool> BucketBase::undelete(ElementPtr element, std::ptrdiff_t place) {
  // Counts as success because the goal is already met. This happens, for example, when the engine
  // refused a deletion and sendDelete put the element back before its undo step ran.
  if (std::find(elements_.begin(), elements_.end(), element) != elements_.end()) {
    logWarn("[bucket] 这个元素已经在列表里了,跳过 /Undelete: " + describe(*element));
    co_return true;
  }
  if (element->awaitingInsertReply()) {
    // Its deletion has not reached the engine yet, and now never will.
    putBack(element, place);
    onChanged();
    co_return true;
  }
  if (element->id() <= 0) {
    logWarn("[bucket] 元素没有有效 id,跳过 /Undelete: " + element->type()->type);
    co_return false;
  }
  std::weak_ptr<int> alive = lifetime();
  json request{{"_name", "/Undelete"},
               {"pageId", page_.pageId()},
               {"id", element->id()},
               {"invalidRect", rectToJson(element->rect().inflate(PDFElement::kInvalidRectMargin))}};
  NativeMessagePtr reply = co_await postMessage(std::move(request), element->type());
  if (alive.expired()) co_return false;
  if (!reply->success()) {
    logWarn("[bucket] /Undelete 失败: " + reply->toString());
    co_return false;
  }
  // The list changes only after the engine has agreed, so a refusal leaves nothing to roll back.
  // Other elements may have come or gone during the wait, which is why putBack limits the index.
  putBack(element, place);
  onChanged();
  co_return true;
}

// The index may be out of date, and inserting outside the list would be undefined behaviour. In a
// list of four, a place of 7 appends at 4 and a place of -1 inserts at the front.
void BucketBase::putBack(const ElementPtr& element, std::ptrdiff_t place) {
  elements_.insert(elements_.begin() + std::clamp<std::ptrdiff_t>(place, 0, std::ssize(elements_)), element);
}

void BucketBase::selectNext() {
  if (elements_.empty()) return;
  std::size_t next = 0;
  auto selected = std::find(elements_.begin(), elements_.end(), editor().selectedElement());
  // With three elements and the last selected, this gives 3, which wraps to 0 below. A selection
  // that is empty or belongs to another store is not found, so the search starts at the first
  // element.
  if (selected != elements_.end()) next = static_cast<std::size_t>(selected - elements_.begin()) + 1;
  if (next >= elements_.size()) next = 0;
  ui::unawaited(editor().select(elements_[next]), "Bucket.selectNext");
}

BucketBase::ElementPtr BucketBase::smallestAt(ui::Offset documentPoint) const {
  const ui::Offset point = PDFViewport::documentToPage(documentPoint, page_);
  ElementPtr best;
  double bestArea = 0;
  for (const ElementPtr& element : elements_) {
    if (!element->hitTest(point)) continue;
    const ui::Rect rect = element->rect();
    const double area = rect.width() * rect.height();
    // The strict comparison keeps the earlier element in the list when two areas are equal.
    if (!best || area < bestArea) {
      best = element;
      bestArea = area;
    }
  }
  return best;
}

BucketBase::ElementPtr BucketBase::getElementAtPointNow(ui::Offset documentPoint) const {
  if (!isAnnotationStore()) {
    // The annotation store applies its own filter first and gives a link only while the editor is
    // in content mode. Such a link wins over content of any size, and any other annotation is
    // ignored here.
    ElementPtr annotation = page_.annotations().getElementAtPointNow(documentPoint);
    if (annotation && annotation->type() == AnnotationTypes::link()) return annotation;
    return smallestAt(documentPoint);
  }
  ElementPtr winner = smallestAt(documentPoint);
  if (!winner) return nullptr;
  // Only the winner is filtered: a smaller popup or link hides what lies beneath.
  if (winner->type() == AnnotationTypes::popup()) return nullptr;
  if (winner->type() == AnnotationTypes::link() && !editor().mode().isContent()) return nullptr;
  return winner;
}

}  // namespace folivra
