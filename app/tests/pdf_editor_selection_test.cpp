/*
 * Checks how the editor moves its single selection between two squares and what goes with it: the
 * selection counter, the viewport, the nested undo stack and the messages sent to the engine.
 * Selecting is asynchronous and may first have to end a running edit, so the tests run the event
 * loop before they look at the result. Counter checks compare with a value read just before the
 * step, because earlier selections have raised it too.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

class EditorSelectionTest : public ElementFixture {
 protected:
  // Inserting the squares sends messages and may leave undo steps, so both are cleared here.
  // Without that, the exact message lists and the canUndo() checks below would include the setup.
  EditorSelectionTest() {
    a = inserted(page().annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
    b = inserted(page().annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(20, 0, 30, 10));
    takeSent();
    undoManager->reset();
  }
  // Runs the loop until idle, so the selection has settled on return unless something else holds
  // it up, such as an unfinished endEdit.
  void select(std::shared_ptr<PDFElement> element) {
    ui::unawaited(editor->select(std::move(element)));
    loop.runUntilIdle();
  }
  int counter() const { return editor->selectionCounter().value(); }

  std::shared_ptr<TestElement> a;
  std::shared_ptr<TestElement> b;
};

TEST_F(EditorSelectionTest, SelectingBringsTheElementIntoViewOutsideTheContentMode) {
  editor->setHoveringElement(b);
  const int before = counter();
  select(a);
  EXPECT_EQ(editor->selectedElement(), a);
  EXPECT_TRUE(a->isSelected());
  EXPECT_EQ(counter(), before + 1);
  EXPECT_EQ(viewport->elementsShown, (std::vector<const PDFElement*>{a.get()}));
  EXPECT_EQ(editor->hoveringElement().value(), nullptr);
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Selection.Clear"}));

  select(a);  // the same: nothing
  EXPECT_EQ(counter(), before + 1);

  editor->setMode(editor->contentMode());
  auto content = inserted(page().contents(), ContentTypes::text(), ui::Rect::fromLTRB(0, 0, 10, 10));
  viewport->elementsShown.clear();
  // The element is selected as usual; the mode decides whether the viewport is asked to show it.
  select(content);
  EXPECT_EQ(editor->selectedElement(), content);
  EXPECT_TRUE(viewport->elementsShown.empty()) << "the view does not move in the content mode";
  select(nullptr);
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_TRUE(viewport->elementsShown.empty());
}

TEST_F(EditorSelectionTest, TheSelectedElementsChangesRaiseTheCounter) {
  select(a);
  int before = counter();
  a->attributes().setColor(3);
  loop.runUntilIdle();
  EXPECT_EQ(counter(), before + 1);
  select(b);
  before = counter();
  a->attributes().setColor(4);
  loop.runUntilIdle();
  EXPECT_EQ(counter(), before) << "no longer listened to";
}

TEST_F(EditorSelectionTest, EditingGathersItsStepsOnTheNestedStack) {
  undoManager->push("before", [] { return ui::Future<void>::fromValue(); });
  select(a);
  const int before = counter();
  editor->startEditSelectedElement();
  EXPECT_TRUE(editor->editingElement());
  EXPECT_TRUE(a->isEditing());
  EXPECT_TRUE(undoManager->nested());
  // The nested stack starts empty, so the step pushed before the edit is out of reach until the
  // edit ends.
  EXPECT_FALSE(undoManager->canUndo());
  a->attributes().setColor(5);
  EXPECT_TRUE(undoManager->canUndo());

  // Selecting another element ends the edit first; the nested steps go with it.
  select(b);
  EXPECT_FALSE(editor->editingElement());
  EXPECT_FALSE(undoManager->nested());
  EXPECT_EQ(counter(), before + 3) << "edit started, edit ended, selection changed";
  EXPECT_EQ(editor->selectedElement(), b);
  ui::unawaited(undoManager->undo());
  loop.runUntilIdle();
  EXPECT_FALSE(undoManager->canUndo()) << "only the step from before the edit was left";
}

TEST_F(EditorSelectionTest, ASelectWhileAnotherRunsIsIgnored) {
  ui::Completer<void> endEdit;
  // Keeps the edit from ending until the completer is completed, which holds the first select()
  // halfway.
  a->endEdit = [&] { return endEdit.future(); };
  select(a);
  editor->startEditSelectedElement();
  ui::Future<void> first = editor->select(b);  // waits for the edit to end
  loop.runUntilIdle();
  ui::Future<void> second = editor->select(nullptr);
  loop.runUntilIdle();
  // The ignored call completes at once instead of queueing behind the first.
  EXPECT_TRUE(second.isCompleted());
  endEdit.complete();
  loop.runUntilIdle();
  EXPECT_TRUE(first.isCompleted());
  EXPECT_EQ(editor->selectedElement(), b) << "the second call changed nothing";
}

TEST_F(EditorSelectionTest, DeletingAnEditedElementEndsTheEditAndDeselects) {
  select(a);
  editor->startEditSelectedElement();
  takeSent();
  ui::unawaited(a->deleteElement());
  loop.runUntilIdle();
  EXPECT_FALSE(editor->editingElement());
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_TRUE(a->deleted());
  // The selection is cleared before the deletion is sent, and this exact list also shows that each
  // goes out once.
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Selection.Clear", "/Delete"}));
  EXPECT_TRUE(undoManager->canUndo()) << "the deletion is on the main stack";
}

}  // namespace
}  // namespace folivra::testing
