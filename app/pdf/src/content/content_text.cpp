/*
 * Joins a text block on the page to its paragraph model. Selection, editing, drags and engine
 * replies go down to the model; the model reaches back through the ParaOwner methods for messages,
 * the rectangle, zoom, undo and styles. Calls from plain void methods start the model's work
 * without waiting, while those returning futures let the caller wait for it. Code that may run
 * after the store is gone asks storeAlive() before using editor().
 */
#include "pdf/src/content/content_text.h"

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "pdf/src/bucket.h"
#include "pdf/src/content/content_prefs.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/para/new_para_props.h"
#include "pdf/src/para/para.h"
#include "pdf/src/style_manager.h"
#include "pdf/src/viewport.h"
#include "ui/foundation/utf.h"

namespace folivra {

using nlohmann::json;

namespace {

// An empty std::function tests false, so until a test sets one, and again once it is cleared,
// makeParagraph() builds a Para.
ContentParagraphFactory& testFactory() {
  static ContentParagraphFactory factory;
  return factory;
}

std::unique_ptr<ContentParagraph> makeParagraph(ParaOwner& owner) {
  if (testFactory()) return testFactory()(owner);
  return std::make_unique<Para>(owner);
}

}  // namespace

void ContentText::setParagraphFactoryForTesting(ContentParagraphFactory factory) {
  testFactory() = std::move(factory);
}

// The paragraph is made after both bases but before the members declared below it, so a factory
// receives an owner still under construction.
ContentText::ContentText(BucketBase& bucket, json props)
    : ContentElement(ContentTypes::text(), bucket, std::move(props)), paragraph_(makeParagraph(*this)) {
  // Whatever watches the element also sees edits of its text.
  paragraphListener_ = paragraph_->addListener([this] { notifyListeners(); });
}

// The listener captures a bare this, so it is removed here, while paragraph_ still exists; members
// are destroyed only after this body.
ContentText::~ContentText() { paragraph_->removeListener(paragraphListener_); }

ui::Future<void> ContentText::willInsert(InsertSession*) {
  std::shared_ptr<PDFElement> self = shared_from_this();
  ContentPrefs& prefs = contentPrefs();
  co_await prefs.ensureLoaded();
  // self keeps the element alive across the awaits but not its store, so this is checked again
  // after each one.
  if (!storeAlive()) co_return;
  std::unique_ptr<AttributeSet> defaults = prefs.getAttributes(ContentTypes::text());
  json props = co_await getDefaultPropsForNewPara(editor(), *defaults);
  if (!storeAlive()) co_return;
  updateLocal(props);
}

// Loading goes on after this returns, so copy() awaits init() itself before it reads the text.
void ContentText::onSelected() { ui::unawaited(paragraph_->init(), "ContentText.onSelected"); }

void ContentText::onStartEdit() { ui::unawaited(paragraph_->onStartEdit(), "ContentText.onStartEdit"); }

ui::Future<void> ContentText::onEndEdit() { return paragraph_->onEndEdit(); }

ui::Future<void> ContentText::whenEditsSent() { return paragraph_->whenSynced(); }

void ContentText::onUpdateReply(const json& data) {
  ui::unawaited(paragraph_->handleReply(data), "ContentText.onUpdateReply");
}

ui::Future<std::optional<std::string>> ContentText::copy() {
  std::shared_ptr<PDFElement> self = shared_from_this();
  co_await paragraph_->init();
  co_return ui::utf16ToUtf8(paragraph_->currentText());
}

bool ContentText::hitTest(ui::Offset pagePoint) const {
  return !paragraph_->disabled() && ContentElement::hitTest(pagePoint);
}

void ContentText::buildDraggableAreas() {
  ContentElement::buildDraggableAreas();
  // The handler is read at the tap: the content layer may set it later.
  std::weak_ptr<PDFElement> weak = weak_from_this();
  // The weak pointer keeps the tap handler from holding the element alive; a tap after the element
  // is gone does nothing.
  if (std::shared_ptr<DraggableArea> body = draggableBody()) body->setOnTap([weak](ui::Offset position) {
      auto self = std::static_pointer_cast<ContentText>(weak.lock());
      if (self && self->tapHandler_) self->tapHandler_(position);
    });
}

void ContentText::onDragStart(DragSession&) { ui::unawaited(paragraph_->startResize(), "ContentText.startResize"); }

// The engine records the resize as one step of the block and reports it;
// the element records none of its own, not even for a move of the body.
void ContentText::onDragEnd(DragSession&) { ui::unawaited(paragraph_->endResize(), "ContentText.endResize"); }

// The length counts UTF-16 units, not characters: "a" followed by one emoji outside the basic
// plane shows 3.
std::string ContentText::debugText() const {
  return "[Para][" + std::to_string(id()) + "][" + (paragraph_->inited() ? "I" : "-") + "][" +
         (paragraph_->disabled() ? "D" : "-") + "][" + std::to_string(paragraph_->currentText().size()) + "] " +
         rectToJson(rect()).dump();
}

ui::Future<NativeMessagePtr> ContentText::postElementMessage(json message) { return postMessage(std::move(message)); }

std::int64_t ContentText::enginePageId() const { return page().pageId(); }

void ContentText::setElementRectWithoutMessage(const ui::Rect& rect) {
  onNativeRectUpdated(rect);
  notifyListeners();
}

double ContentText::zoom() const {
  if (!storeAlive()) return 1;
  auto* viewport = dynamic_cast<PDFViewport*>(editor().viewport());
  return viewport ? viewport->zoom() : 1;
}

UndoManager& ContentText::undoManager() { return editor().undoManager(); }

// A negative index such as -1, a dead store or a missing style manager gives an already completed
// future holding null, so callers must accept a null style.
ui::Future<ParaOwner::StylePtr> ContentText::loadStyle(std::int64_t index) {
  StyleManager* styles = storeAlive() ? editor().styleManager() : nullptr;
  if (!styles || index < 0) return ui::Future<StylePtr>::fromValue(nullptr);
  return styles->ensureLoaded(index);
}

}  // namespace folivra
