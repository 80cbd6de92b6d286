// What the editor finds under the pointer, the insert sessions that draw new
// elements, and where undo and redo go.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "pdf/src/editor.h"
#include "pdf/src/insert_session.h"
#include "tests/support/element_fixture.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/log_capture.h"

namespace folivra::testing {
namespace {

using Type = ui::PointerEventType;

// As a member, the capture starts before SetUp and so covers what is logged while the document is
// opened.
class EditorPointerTest : public FramedElementFixture {
 protected:
  LogCapture log;
};

// The document has two pages, so -1 and 2 are the nearest indexes outside it and must give null.
// The second page begins at y 1066, which puts y 1100 just inside it.
TEST_F(EditorPointerTest, PagesAreFoundByIndexAndByPoint) {
  PDFPage* first = &page(0);
  PDFPage* second = &page(1);
  EXPECT_EQ(editor->getPageAtIndex(-1), nullptr);
  EXPECT_EQ(editor->getPageAtIndex(2), nullptr);
  struct Case {
    ui::Offset point;
    PDFPage* expected;
  };
  const Case cases[] = {
      {{100, 10}, first},
      {{100, 1100}, second},
      {{100, 5000}, second},  // the view gives a point below the pages to the last
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor->getPageAtDocumentPosition(c.point), c.expected) << c.point.dy;
    // The view lies at the window's origin at zoom 1.
    EXPECT_EQ(editor->getPageAtGlobalOffset(c.point), c.expected) << c.point.dy;
  }
}

// The y finds the row and the x the page within it: 400 falls in the slot from 0 to 826, 1200 in
// the one after it. An x of 5000 is in neither and must give the row's first page, although the
// second is nearer.
TEST_F(EditorPointerTest, ATwoUpRowFindsThePageUnderThePointsWidth) {
  // Three pages two to a row: slots 826 wide, the last row's page centred.
  openViewport(layout({kPortrait, kPortrait, kPortrait}, true), R"({"twoUpView": true})");
  frame(1, 0, 0);
  // If the setting had not been taken over, the cases would run against a single column.
  ASSERT_TRUE(pdfViewport->twoUpView());
  struct Case {
    ui::Offset point;
    int expected;
  };
  const Case cases[] = {
      {{400, 500}, 0},
      {{1200, 500}, 1},
      {{826, 500}, 0},    // on the seam: the left page
      {{5000, 500}, 0},   // beside the row
      {{1200, 1500}, 2},  // the last row holds one page
  };
  for (const Case& c : cases) {
    PDFPage* found = editor->getPageAtDocumentPosition(c.point);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index(), c.expected) << c.point.dx << "," << c.point.dy;
  }
}

// Asking too early is no error: the lookup gives null and leaves exactly one line in the log.
TEST_F(EditorPointerTest, AStoreNotLoadedYetHasNothingUnderThePoint) {
  ASSERT_FALSE(page(0).annotations().isLoaded());
  EXPECT_EQ(editor->getElementAtDocumentPosition({50, 50}), nullptr);
  EXPECT_EQ(countLogged(log, "bucket#0 isn't loaded yet!"), 1);
}

// The mode decides which elements count, and its active kind, if set, narrows that further. Links
// are found only in the content mode, while an ink is found in none mode too.
TEST_F(EditorPointerTest, TheElementUnderThePointFollowsTheModeAndItsActiveKind) {
  auto ink = inserted(loaded(page(0).annotations()), AnnotationTypes::ink(), ui::Rect::fromLTRB(0, 0, 100, 100));
  auto link = inserted(page(0).annotations(), AnnotationTypes::link(), ui::Rect::fromLTRB(200, 0, 300, 100));
  // Has the same rectangle as the link, which lies above it. With text as the active kind the
  // expected result is still null: the link covers the text, and the lookup does not go on to what
  // is beneath.
  auto text = inserted(loaded(page(0).contents()), ContentTypes::text(), ui::Rect::fromLTRB(200, 0, 300, 100));
  const ui::Offset overInk{50, 50};
  const ui::Offset overLink{250, 50};
  struct Case {
    const char* name;
    Mode& mode;
    ElementTypePtr active;
    ui::Offset point;
    std::shared_ptr<PDFElement> expected;
  };
  const Case cases[] = {
      {"none mode", editor->noneMode(), nullptr, overInk, ink},
      {"annotating, any kind", editor->annotationMode(), nullptr, overInk, ink},
      {"annotating ink", editor->annotationMode(), AnnotationTypes::ink(), overInk, ink},
      {"highlighting over an ink", editor->annotationMode(), AnnotationTypes::highlight(), overInk, nullptr},
      {"a link outside the content mode", editor->annotationMode(), nullptr, overLink, nullptr},
      {"editing, any kind: the link above the text", editor->contentMode(), nullptr, overLink, link},
      {"editing links", editor->contentMode(), AnnotationTypes::link(), overLink, link},
      {"editing text: the link is no text", editor->contentMode(), ContentTypes::text(), overLink, nullptr},
      {"editing, beside everything", editor->contentMode(), nullptr, {500, 500}, nullptr},
  };
  for (const Case& c : cases) {
    setMode(c.mode);
    // Set even when it is null, because the modes belong to the editor and keep the kind given by
    // an earlier case.
    c.mode.setActiveType(c.active);
    EXPECT_EQ(editor->getElementAtDocumentPosition(c.point), c.expected) << c.name;
    // The view is unscrolled at zoom 1, so one point serves as document and as viewport position.
    EXPECT_EQ(editor->getElementAtViewportPosition(c.point), c.expected) << c.name;
  }
  // No case expects the text element, so this only makes sure that there was one under the link.
  EXPECT_NE(text, nullptr);
}

// A kind's session that records its steps; its start waits for `starting`
// when one is set.
struct RecordingSession : InsertSession {
  using InsertSession::InsertSession;
  // Records the step before it answers, so a refused session still shows "start". With `starting`
  // set, the answer stays open until the test completes it, which holds the session between the
  // press and everything after it.
  ui::Future<bool> onStart() override {
    steps.push_back("start");
    return starting ? starting->future() : ui::Future<bool>::fromValue(true);
  }
  ui::Future<void> onMove() override {
    steps.push_back("move");
    return ui::Future<void>::fromValue();
  }
  ui::Future<void> onEnd() override {
    steps.push_back("end");
    return ui::Future<void>::fromValue();
  }
  ui::Future<void> onCancel() override {
    steps.push_back("cancel");
    return ui::Future<void>::fromValue();
  }
  std::vector<std::string> steps;
  std::optional<ui::Completer<bool>> starting;
};

// Events queue up behind a start that has not answered. The session counts as finished as soon as
// the release is pushed, but it is idle, and let go by the editor, only after the queued steps
// have run.
TEST_F(EditorPointerTest, AnInsertSessionHandlesItsEventsInOrderAndStopsAtTheRelease) {
  auto session = std::make_shared<RecordingSession>(page(1).annotations());
  session->starting.emplace();
  ASSERT_TRUE(editor->openNewInsertSession(session));
  // Page 1 begins at y 1066.
  session->push(pointer(Type::down, {100, 1100}));
  session->push(pointer(Type::move, {130, 1150}));
  session->push(pointer(Type::up, {140, 1160}));
  session->push(pointer(Type::move, {400, 1400}));  // after the release: ignored
  loop.runUntilIdle();
  EXPECT_EQ(session->steps, (std::vector<std::string>{"start"})) << "the release waits for the press";
  EXPECT_TRUE(session->finished());
  EXPECT_EQ(editor->currentInsertSession(), session);

  session->starting->complete(true);
  loop.runUntilIdle();
  EXPECT_EQ(session->steps, (std::vector<std::string>{"start", "move", "end"}));
  EXPECT_EQ(session->startPosition(), (ui::Offset{100, 34}));
  // Page coordinates: 1100 - 1066 = 34 for the press and 1160 - 1066 = 94 for the release. The
  // screen rectangle has the 1066 added back. Had the late move to {400, 1400} counted, both would
  // be larger.
  EXPECT_EQ(session->placeholderRect(), ui::Rect::fromLTRB(100, 34, 140, 94));
  EXPECT_EQ(session->placeholderScreenRect(), ui::Rect::fromLTRB(100, 1100, 140, 1160));
  EXPECT_TRUE(session->idle());
  EXPECT_EQ(editor->currentInsertSession(), nullptr);
}

// A start that answers no ends the steps there, and not even a cancel is passed on, since nothing
// began that would need undoing. Only a session that did start gets its "cancel".
TEST_F(EditorPointerTest, ASessionRefusedAtItsStartOrCancelledTakesNoFurtherSteps) {
  struct Case {
    const char* name;
    bool start;
    Type last;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {"refused", false, Type::up, {"start"}},
      {"cancelled", true, Type::cancel, {"start", "move", "cancel"}},
      {"cancelled before it started", false, Type::cancel, {"start"}},
  };
  for (const Case& c : cases) {
    // Moves past the guard that follows the previous session's last event, so that it cannot
    // refuse this one.
    loop.advance(Editor::kInsertSessionGuard);
    auto session = std::make_shared<RecordingSession>(page(0).annotations());
    session->starting.emplace();
    ASSERT_TRUE(editor->openNewInsertSession(session)) << c.name;
    session->push(pointer(Type::down, {10, 10}));
    session->starting->complete(c.start);
    session->push(pointer(Type::move, {30, 30}));
    session->push(pointer(c.last, {40, 40}));
    loop.runUntilIdle();
    EXPECT_EQ(session->steps, c.steps) << c.name;
    // The position is tracked apart from the steps, so it reaches the last event even in a refused
    // session. Page 0 starts at the origin, so window and page coordinates agree.
    EXPECT_EQ(session->currentPosition(), (ui::Offset{40, 40})) << c.name << ": the position follows anyway";
    EXPECT_EQ(editor->currentInsertSession(), nullptr) << c.name;
  }
}

// The page vanishes while the start is still waiting for its answer. Although the answer is then
// yes, no "end" may follow, and the editor must still let the session go, or it would stay the
// current one. Without a page there is no place on the screen, hence the empty rectangle.
TEST_F(EditorPointerTest, ASessionWhosePageWentAwayMidGestureLetsTheEditorGo) {
  auto session = std::make_shared<RecordingSession>(page(1).annotations());
  session->starting.emplace();
  ASSERT_TRUE(editor->openNewInsertSession(session));
  session->push(pointer(Type::down, {100, 1100}));
  // Lets the start begin while the page still exists; the new layout comes only after that.
  loop.runUntilIdle();
  deliver(layout({kPortrait}));  // the engine dropped the second page
  session->starting->complete(true);
  session->push(pointer(Type::up, {140, 1160}));
  loop.runUntilIdle();
  EXPECT_EQ(session->steps, (std::vector<std::string>{"start"}));
  EXPECT_EQ(editor->currentInsertSession(), nullptr);
  EXPECT_EQ(session->placeholderScreenRect(), ui::Rect{});
}

// Uses the base class itself: its start agrees without being overridden, and the undo manager must
// not be left paused by it.
TEST_F(EditorPointerTest, ASessionOfItsOwnStartAnswersYesAndPausesNothing) {
  auto session = std::make_shared<InsertSession>(page(0).contents());
  ASSERT_TRUE(editor->openNewInsertSession(session));
  session->push(pointer(Type::down, {10, 10}));
  loop.runUntilIdle();
  EXPECT_TRUE(session->started());
  EXPECT_FALSE(undoManager->paused());
}

// The guard runs from the current session's last event. One millisecond short of it the new
// session is refused and the current one stays; at exactly the guard time it is accepted and takes
// over, even though the current one never saw a release.
TEST_F(EditorPointerTest, ANewInsertSessionWaitsOutTheGuardAfterTheCurrentOnesLastEvent) {
  auto current = std::make_shared<InsertSession>(page(0).annotations());
  ASSERT_TRUE(editor->openNewInsertSession(current));
  current->push(pointer(Type::down, {10, 10}));
  loop.advance(Editor::kInsertSessionGuard - std::chrono::milliseconds(1));
  auto next = std::make_shared<InsertSession>(page(0).annotations());
  EXPECT_FALSE(editor->openNewInsertSession(next));
  EXPECT_EQ(editor->currentInsertSession(), current);
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(editor->openNewInsertSession(next));
  EXPECT_EQ(editor->currentInsertSession(), next);
}

// An element that may take undo and redo for itself.
class SelfUndoingElement : public TestElement {
 public:
  using TestElement::TestElement;
  // Counts every time it is asked, also when it declines. The return value tells the editor
  // whether the undo is dealt with or must go on to the document.
  bool handleUndo() override {
    ++undos;
    return handles;
  }
  bool handleRedo() override {
    ++redos;
    return handles;
  }
  bool handles = true;
  int undos = 0;
  int redos = 0;
};

TEST_F(EditorPointerTest, UndoGoesToTheSelectedElementBeforeTheDocument) {
  auto element = std::make_shared<SelfUndoingElement>(AnnotationTypes::square(), page(0).annotations(),
                                                      nlohmann::json{{"rect", {0, 0, 10, 10}}});
  ui::unawaited(editor->select(element));
  int undone = 0;
  // Pushing only stores the step; its callback runs when the document's undo is used, so `undone`
  // shows whether the undo got that far.
  undoManager->push("step", [&] {
    ++undone;
    return ui::Future<void>::fromValue();
  });
  editor->undo();
  editor->redo();
  loop.runUntilIdle();
  EXPECT_EQ(element->undos, 1);
  EXPECT_EQ(element->redos, 1);
  EXPECT_EQ(undone, 0);
  // The element took the undo for itself, so the document's step must still be there to use.
  EXPECT_TRUE(editor->canUndo());

  // Now the element declines, and the same call has to fall through to the document's step.
  element->handles = false;
  editor->undo();
  loop.runUntilIdle();
  EXPECT_EQ(undone, 1);
}

// The nested stack starts empty, so both answers are no even though the outer stack holds a step.
// That step is hidden and not lost: it can be undone again once the nested stack ends.
TEST_F(EditorPointerTest, AnOpenNestedStackAnswersForUndoAndRedo) {
  undoManager->push("step", [] { return ui::Future<void>::fromValue(); });
  ASSERT_TRUE(editor->canUndo());
  undoManager->startNestedUndoStack();
  EXPECT_FALSE(editor->canUndo());
  EXPECT_FALSE(editor->canRedo());
  undoManager->endNestedUndoStack();
  EXPECT_TRUE(editor->canUndo());
}

}  // namespace
}  // namespace folivra::testing
