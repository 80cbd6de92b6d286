/*
 * Turns keyboard intents into calls on the editor, its selected element and its viewport. The
 * entries of editorActions that act on an element ask elementForKeys for it first, and the
 * scrolling ones go through scrollViewport, the arrows with a direction from axisOf. A selected
 * element that cannot take keys blocks the arrows and Tab rather than letting them fall back to
 * scrolling or form fields. Calls wrapped in unawaited are started and not waited for.
 */
#include "pdf/src/widgets/document_view_actions.h"

#include "actions/intents.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element.h"
#include "pdf/src/viewport.h"

namespace folivra {

namespace {

using ui::AxisDirection;
using ui::ScrollIncrementType;
using ui::TraversalDirection;

AxisDirection axisOf(TraversalDirection direction) {
  switch (direction) {
    case TraversalDirection::up:
      return AxisDirection::up;
    case TraversalDirection::right:
      return AxisDirection::right;
    case TraversalDirection::down:
      return AxisDirection::down;
    case TraversalDirection::left:
      return AxisDirection::left;
  }
  return AxisDirection::down;
}

MoveDirection moveOf(TraversalDirection direction) {
  switch (direction) {
    case TraversalDirection::up:
      return MoveDirection::up;
    case TraversalDirection::right:
      return MoveDirection::right;
    case TraversalDirection::down:
      return MoveDirection::down;
    case TraversalDirection::left:
      return MoveDirection::left;
  }
  return MoveDirection::down;
}

// The selected element the keys act on: none while it is edited in place
// (its edit owns the keys) or once its page has left the document.
std::shared_ptr<PDFElement> elementForKeys(Editor& editor) {
  // The caller gets its own shared pointer, so the element stays alive through the action even if
  // the selection changes meanwhile.
  const auto& element = editor.selectedElement();
  if (!element || editor.editingElement() || !element->storeAlive()) return nullptr;
  return element;
}

// The viewport exists once the document has opened; before that keys do nothing.
void scrollViewport(Editor& editor, AxisDirection direction, ScrollIncrementType type) {
  if (auto* viewport = dynamic_cast<PDFViewport*>(editor.viewport())) viewport->scroll(direction, type);
}

template <class I>
auto run(std::function<void()> step) {
  return ui::onIntent<I>([step = std::move(step)](const I&) { step(); });
}

}  // namespace

// The actions hold a plain pointer to the editor, so the map must not be used once the editor is
// gone.
ui::ActionMap editorActions(Editor& editor) {
  Editor* e = &editor;
  return {
      run<UndoIntent>([e] { e->undo(); }),
      run<RedoIntent>([e] { e->redo(); }),
      ui::onIntent<ui::DirectionalFocusIntent>([e](const ui::DirectionalFocusIntent& intent) {
        // Tests the selection itself before elementForKeys: while an element is edited in place,
        // the arrows neither scroll the view nor move the element.
        if (!e->selectedElement())
          scrollViewport(*e, axisOf(intent.direction), ScrollIncrementType::line);
        else if (auto element = elementForKeys(*e))
          element->move(moveOf(intent.direction));
      }),
      run<ui::NextFocusIntent>([e] {
        // Tab goes to the first form field only when nothing is selected; while an element is
        // edited both tests fail and nothing happens.
        if (auto element = elementForKeys(*e))
          element->bucket().selectNext();
        else if (!e->selectedElement())
          e->focusFirstFormField();
      }),
      ui::onIntent<ui::ScrollIntent>(
          [e](const ui::ScrollIntent& intent) { scrollViewport(*e, intent.direction, intent.type); }),
      run<ui::ActivateIntent>([e] { scrollViewport(*e, AxisDirection::down, ScrollIncrementType::line); }),
      run<ui::DismissIntent>([e] {
        ui::unawaited(e->select(nullptr));
        e->mode().setActiveType(nullptr);
      }),
      run<DeleteIntent>([e] {
        if (auto element = elementForKeys(*e)) ui::unawaited(element->deleteElement(), "DeleteIntent");
      }),
      run<CutIntent>([e] { ui::unawaited(e->cut()); }),
      run<CopyIntent>([e] { ui::unawaited(e->copy()); }),
      run<PasteIntent>([e] { ui::unawaited(e->paste()); }),
      run<SelectAllIntent>([e] { e->selectAll(); }),
  };
}

}  // namespace folivra
