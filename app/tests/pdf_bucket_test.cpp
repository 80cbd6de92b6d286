/*
 * Exercises the stores that hold a page's annotations and contents against a scripted engine:
 * loading, inserting, deleting, undoing, hit testing, selecting and pasting. A test puts records
 * or prepared replies into the engine, calls the store, lets the loop run, and then compares three
 * things: the store's own list, the requests taken from the engine and the captured log. Taking
 * the sent requests also empties that list, so many tests take once after their setup to leave
 * only the requests they mean to check. The undo history is shared by the stores of the editor,
 * which is why tests that count undo steps reset it after inserting their elements.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/undo_manager.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

class BucketTest : public ElementFixture {
 protected:
  // The engine knows this page by id 1, while page(1) below is the next page, picked by index.
  BucketBase& annotations() { return page().annotations(); }
  std::shared_ptr<TestElement> square(const ui::Rect& rect) {
    return inserted(annotations(), AnnotationTypes::square(), rect);
  }
  // Compares pointers, not ids: an element that comes back after an undo must be the same object,
  // since selection and history still refer to it.
  bool holds(const BucketBase& store, const std::shared_ptr<PDFElement>& element) {
    const auto& list = store.elementsNow();
    return std::find(list.begin(), list.end(), element) != list.end();
  }

  LogCapture log;
};

// Five records, of which two survive. Record 2 breaks while being read and is reported, record 3
// is left out without a report, record 4 carries an error text but is kept and its text logged,
// and the bare number is no record at all. One bad record must not keep the later ones from
// loading.
TEST_F(BucketTest, LoadingSkipsWhatCannotBeReadAndFinishes) {
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Square"}, {"rect", {0, 0, 10, 10}}});
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "Square"}, {"broken", true}});
  engine.addRecord(1, "ANNOTATION", {{"id", 3}, {"type", "Ink"}});  // a kind the store does not read
  engine.addRecord(1, "ANNOTATION", {{"id", 4}, {"type", "Link"}, {"_error", "read in part"}});
  engine.addRecord(1, "ANNOTATION", 5);
  // A store of its own on the same page, so this load reads the records added above whatever the
  // page's own store has done. It still marks the page as having annotations.
  TestStore store(page(), kAnnotationDomain);
  const int version = editor->document().annotationsVersion().value();

  ui::Future<std::vector<BucketBase::ElementPtr>> elements = store.elements();
  loop.runUntilIdle();
  std::vector<std::int64_t> ids;
  for (const auto& element : elements.value()) ids.push_back(element->id());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 4}));
  EXPECT_TRUE(store.isLoaded());
  EXPECT_FALSE(store.loadFailed());
  ASSERT_EQ(log.reports().size(), 2u);
  EXPECT_NE(log.reports()[0].text.find("malformed record"), std::string::npos);
  EXPECT_EQ(log.reports()[1].text, "read in part");
  EXPECT_EQ(editor->document().annotationsVersion().value(), version + 2);
  EXPECT_TRUE(page().hasAnnotations());
  // Index 1 in the list, not id 1: the second element kept is the link with id 4.
  EXPECT_EQ(store.typedElementsNow().at(1)->type(), AnnotationTypes::link());
}

TEST_F(BucketTest, ALoadWithoutDataLeavesTheStoreLoadedAndEmpty) {
  // The content's load waits for the page's annotations: those are loaded first.
  ui::unawaited(page().annotations().ensureLoaded());
  // Throws away the requests of the annotations' load, so that the check further down sees the
  // content's request alone.
  takeSent();
  engine.replyLater("/Load", json{{"_error", "unknown page"}});
  ui::Future<std::vector<BucketBase::ElementPtr>> elements = page().contents().elements();
  loop.runUntilIdle();
  EXPECT_TRUE(elements.value().empty());
  EXPECT_TRUE(page().contents().isLoaded());
  EXPECT_EQ(countLogged(log, "/Load 未返回 data: unknown page"), 1);
  EXPECT_FALSE(page().hasAnnotations()) << "content stores do not mark the page";

  // The store counts as loaded even though the reply had no data, so this second call sends
  // nothing. The single request found next is the one from elements() above.
  ui::unawaited(page().contents().ensureLoaded());
  const std::vector<json> sent = takeSent();
  ASSERT_EQ(sent.size(), 1u) << "asked once";
  EXPECT_EQ(sent[0]["_handler"], "CONTENT");
  EXPECT_EQ(sent[0]["pageId"], 1);
  EXPECT_FALSE(sent[0].contains("_activeType"));
}

// An undo does not make the engine forget the element: the insertion is taken back with /Delete
// and brought back with /Undelete, both under the id the engine gave at the insertion. The element
// object and its id therefore stay valid through any number of rounds here.
TEST_F(BucketTest, UndoAndRedoOfAnInsertionDeleteAndUndeleteTheSameId) {
  auto element = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  // The insertion is looked for at the end of the list because other requests may have been sent
  // before it.
  const std::vector<json> insertion = takeSent();
  ASSERT_EQ(insertion.back()["_name"], "/Insert");
  EXPECT_EQ(insertion.back()["_activeType"], "Square");
  EXPECT_EQ(insertion.back()["props"]["rect"], (json{0, 0, 10, 10}));
  const std::int64_t id = element->id();
  EXPECT_GT(id, 0);
  EXPECT_TRUE(element->inserted());

  ui::unawaited(undoManager->undo());
  std::vector<json> sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["_name"], "/Delete");
  EXPECT_EQ(sent[0]["id"], id);
  EXPECT_TRUE(element->deleted());
  EXPECT_FALSE(holds(annotations(), element));

  ui::unawaited(undoManager->redo());
  sent = takeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["_name"], "/Undelete");
  EXPECT_EQ(sent[0]["id"], id);
  // The rectangle to redraw is the element's own, grown by 2 on each side: 0, 0, 10, 10 becomes
  // -2, -2, 12, 12.
  EXPECT_EQ(sent[0]["invalidRect"], (json{-2, -2, 12, 12}));
  EXPECT_FALSE(element->deleted());
  EXPECT_TRUE(holds(annotations(), element));

  // The history goes on round: the insertion can be taken back again.
  ui::unawaited(undoManager->undo());
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Delete"}));
  ui::unawaited(undoManager->redo());
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Undelete"}));
}

// The second call finds the element already deleted, so it logs and sends nothing, yet it still
// adds a step to the history. Two undos are then needed to empty the history, but only one of them
// has something to send.
TEST_F(BucketTest, DeletingTwiceSendsOnceAndPushesTwice) {
  auto element = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  takeSent();
  // Drops the step of the insertion, so that exactly the two deletions are left to undo.
  undoManager->reset();
  ui::unawaited(annotations().deleteElement(element));
  ui::unawaited(annotations().deleteElement(element));
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Delete"}));
  EXPECT_EQ(countLogged(log, "这个元素已经删过了,跳过 /Delete: Square #"), 1);
  ui::unawaited(undoManager->undo());
  ui::unawaited(undoManager->undo());
  EXPECT_FALSE(undoManager->canUndo());
  EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Undelete"})) << "the second finds it back";
  EXPECT_EQ(countLogged(log, "这个元素已经在列表里了"), 0) << "the element is no longer deleted";

  // The element's own delete does nothing on a deleted element, its undelete nothing on a live one.
  ui::unawaited(element->undelete(0));
  EXPECT_TRUE(takeSent().empty());
}

// The element leaves the list before the engine answers, and a refusal puts it back at its old
// index, between its neighbours, rather than at the end. The selection is not restored with it.
TEST_F(BucketTest, ARefusedDeletionPutsTheElementBackInItsPlace) {
  auto first = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  auto second = square(ui::Rect::fromLTRB(20, 0, 30, 10));
  auto third = square(ui::Rect::fromLTRB(40, 0, 50, 10));
  // Selected first, so that the check at the end can show the deletion clearing the selection for
  // good.
  ui::unawaited(editor->select(second));
  loop.runUntilIdle();
  engine.refuseNext("/Delete");
  const int version = editor->document().annotationsVersion().value();
  ui::unawaited(second->deleteElement());
  loop.runUntilIdle();
  EXPECT_EQ(annotations().elementsNow(), (std::vector<BucketBase::ElementPtr>{first, second, third}));
  EXPECT_FALSE(second->deleted());
  EXPECT_EQ(countLogged(log, "[bucket] /Delete 失败: "), 1);
  EXPECT_EQ(editor->document().annotationsVersion().value(), version + 2) << "gone, and back";
  EXPECT_EQ(editor->selectedElement(), nullptr);
}

// The list is the order the annotation summary shows; the engine keeps the
// drawing order alike.
TEST_F(BucketTest, UndoneDeletionsPutTheElementsBackInTheirPlaces) {
  auto first = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  auto second = square(ui::Rect::fromLTRB(20, 0, 30, 10));
  auto third = square(ui::Rect::fromLTRB(40, 0, 50, 10));
  const std::vector<BucketBase::ElementPtr> all{first, second, third};
  undoManager->reset();
  // Both are deleted from index 0: first out of three elements, then second out of the two left.
  // Undo goes backwards, so second returns to the front of {second, third} and then first goes
  // before it, which gives the old order.
  ui::unawaited(first->deleteElement());
  ui::unawaited(second->deleteElement());
  loop.runUntilIdle();
  ASSERT_EQ(annotations().elementsNow(), (std::vector<BucketBase::ElementPtr>{third}));
  // Runs the loop after each step, because the next step must find the list as the one before left
  // it.
  auto twice = [&](ui::Future<void> (UndoManager::*step)()) {
    for (int i = 0; i < 2; ++i) {
      ui::unawaited((*undoManager.*step)());
      loop.runUntilIdle();
    }
  };
  for (int round = 0; round < 2; ++round) {
    twice(&UndoManager::undo);
    EXPECT_EQ(annotations().elementsNow(), all) << round;
    // Redone and undone again, they still find their places.
    twice(&UndoManager::redo);
    EXPECT_EQ(annotations().elementsNow(), (std::vector<BucketBase::ElementPtr>{third})) << round;
  }
}

// While the insertion is unanswered the element has no engine id, so a deletion can only happen
// locally. The reply then decides: if the element is still deleted, /Delete goes out with the new
// id; if the deletion was undone in the meantime, nothing is sent.
TEST_F(BucketTest, ADeletionBeforeTheInsertionsReplyIsSentWithTheNewId) {
  for (bool undone : {false, true}) {
    engine.holdLateReplies("/Insert");
    auto element = makeTestElement(annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
    ui::Future<bool> insertion = annotations().insert(element);
    // Kept for its _id, which the late reply must carry to be matched with this request.
    const json request = takeSent().back();
    ASSERT_EQ(request["_name"], "/Insert");
    undoManager->reset();
    ui::unawaited(element->deleteElement());
    loop.runUntilIdle();
    EXPECT_FALSE(holds(annotations(), element)) << undone;
    if (undone) {
      ui::unawaited(undoManager->undo());
      loop.runUntilIdle();
      EXPECT_TRUE(holds(annotations(), element)) << "the engine never lost it";
      EXPECT_FALSE(element->deleted());
    }
    // The engine is shared by both rounds, so each round uses an id of its own.
    const std::int64_t id = undone ? 61 : 60;
    engine.addRecord(1, "ANNOTATION", {{"id", id}, {"type", "Square"}});
    engine.sendLateReply("/Insert", request["_id"], json{{"data", {{"props", {{"id", id}}}}}});
    const std::vector<json> sent = takeSent();
    // The insertion itself succeeded at the engine, so its future gives true even when the element
    // was deleted meanwhile.
    EXPECT_TRUE(insertion.value()) << undone;
    if (undone) {
      EXPECT_TRUE(sent.empty());
      EXPECT_TRUE(holds(annotations(), element));
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << "the engine must not keep what the user deleted";
    EXPECT_EQ(sent[0]["_name"], "/Delete");
    EXPECT_EQ(sent[0]["id"], id);
    EXPECT_TRUE(element->deleted());
    EXPECT_FALSE(holds(annotations(), element));
    ui::unawaited(undoManager->undo());
    EXPECT_EQ(takeSentNames(), (std::vector<std::string>{"/Undelete"}));
    EXPECT_TRUE(holds(annotations(), element));
  }
}

TEST_F(BucketTest, ARefusedInsertionDropsTheElement) {
  auto kept = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  engine.refuseNext("/Insert");
  auto refused = makeTestElement(annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 5, 5));
  ui::Future<bool> insertion = annotations().insert(refused);
  loop.runUntilIdle();
  // A refusal completes the future with false rather than with an error, and leaves the other
  // elements of the store alone.
  EXPECT_FALSE(insertion.value());
  EXPECT_FALSE(refused->inserted());
  EXPECT_EQ(annotations().elementsNow(), (std::vector<BucketBase::ElementPtr>{kept}));
  EXPECT_EQ(countLogged(log, "[bucket] /Insert 失败,丢掉本地元素: Square"), 1);
}

TEST_F(BucketTest, TheSmallestElementUnderThePointWins) {
  // On page 1, which starts at y 1066 in document space: areas 100, 40 and 40.
  BucketBase& store = page(1).annotations();
  auto large = inserted(store, AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
  auto tall = inserted(store, AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 4, 10));
  auto wide = inserted(store, AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 4));
  struct Case {
    ui::Offset point;
    std::shared_ptr<TestElement> expected;
  };
  // The page's top is taken off y first: {5, 1071} becomes (5, 5), which is right of tall (edge at
  // 4) and below wide (edge at 4), so only large is left. {5, 1067} becomes (5, 1), which misses
  // tall alone, and wide is smaller than large.
  const Case cases[] = {
      {{1, 1067}, tall},  // under all three: the first of the two 40s
      {{5, 1067}, wide},
      {{5, 1071}, large},
      {{0, 1066}, tall},  // left and top edges are inside
      {{10, 1071}, nullptr},  // the right edge is outside
      {{1, 1}, nullptr},  // page 0's space
  };
  for (const Case& c : cases)
    EXPECT_EQ(store.getElementAtPointNow(c.point), c.expected) << c.point.dx << "," << c.point.dy;
}

// A link or popup that is not to answer still hides what lies below it: at {5, 5} in annotation
// mode, and at {55, 55}, the annotations give nothing although the big square is there. In content
// mode the content store gives the link too, in preference to its own text.
TEST_F(BucketTest, LinksAnswerOnlyInTheContentModeAndPopupsNever) {
  auto under = square(ui::Rect::fromLTRB(0, 0, 100, 100));
  auto link = inserted(annotations(), AnnotationTypes::link(), ui::Rect::fromLTRB(0, 0, 20, 20));
  auto popup = inserted(annotations(), AnnotationTypes::popup(), ui::Rect::fromLTRB(50, 50, 60, 60));
  auto content = inserted(page().contents(), ContentTypes::text(), ui::Rect::fromLTRB(0, 0, 40, 40));
  struct Case {
    const char* name;
    bool contentMode;
    ui::Offset point;
    std::shared_ptr<PDFElement> annotationAnswer;
    std::shared_ptr<PDFElement> contentAnswer;
  };
  const Case cases[] = {
      {"link, annotation mode", false, {5, 5}, nullptr, content},
      {"link, content mode", true, {5, 5}, link, link},
      {"popup", false, {55, 55}, nullptr, nullptr},
      {"content only", true, {30, 30}, under, content},
  };
  for (const Case& c : cases) {
    // The cast gives both branches of the conditional a common type, as the two modes are of
    // different classes.
    editor->setMode(c.contentMode ? static_cast<Mode&>(editor->contentMode()) : editor->annotationMode());
    // The switch takes effect only after this delay, so the clock has to move on before the mode
    // is read.
    loop.advance(Editor::kModeSwitchDelay);
    EXPECT_EQ(editor->mode().isContent(), c.contentMode) << c.name;
    EXPECT_EQ(annotations().getElementAtPointNow(c.point), c.annotationAnswer) << c.name;
    EXPECT_EQ(page().contents().getElementAtPointNow(c.point), c.contentAnswer) << c.name;
  }
}

TEST_F(BucketTest, SelectNextWrapsWithinTheStore) {
  auto a = square(ui::Rect::fromLTRB(0, 0, 10, 10));
  auto b = square(ui::Rect::fromLTRB(20, 0, 30, 10));
  auto elsewhere = inserted(page(1).annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(0, 0, 10, 10));
  std::vector<std::shared_ptr<PDFElement>> selected;
  for (int i = 0; i < 3; ++i) {
    annotations().selectNext();
    // Selecting is finished by the loop; without this the next call would still start from the old
    // selection.
    loop.runUntilIdle();
    selected.push_back(editor->selectedElement());
  }
  EXPECT_EQ(selected, (std::vector<std::shared_ptr<PDFElement>>{a, b, a}));
  ui::unawaited(editor->select(elsewhere));
  loop.runUntilIdle();
  annotations().selectNext();
  loop.runUntilIdle();
  EXPECT_EQ(editor->selectedElement(), a) << "a selection of another store starts at the first";
  page(2).contents().selectNext();
  loop.runUntilIdle();
  EXPECT_EQ(editor->selectedElement(), a) << "an empty store selects nothing";
}

TEST_F(BucketTest, APastedElementIsLoadedAndAdded) {
  engine.addRecord(1, "ANNOTATION", {{"id", 7}, {"type", "Square"}, {"rect", {0, 0, 10, 10}}});
  // Loaded before record 8 exists, so 8 can get into the list only through didFinishPasting.
  TestStore store(page(), kAnnotationDomain);
  ui::unawaited(store.ensureLoaded());
  loop.runUntilIdle();
  engine.addRecord(1, "ANNOTATION", {{"id", 8}, {"type", "Square"}, {"rect", {0, 0, 10, 10}}});
  ui::Future<BucketBase::ElementPtr> pasted = store.didFinishPasting(8);
  // The engine has no record 9: the future gives null, the failure is logged, and the list grows
  // by the one element that was found.
  ui::Future<BucketBase::ElementPtr> missing = store.didFinishPasting(9);
  loop.runUntilIdle();
  ASSERT_NE(pasted.value(), nullptr);
  EXPECT_EQ(pasted.value()->id(), 8);
  EXPECT_EQ(missing.value(), nullptr);
  EXPECT_EQ(store.elementsNow().size(), 2u);
  EXPECT_EQ(countLogged(log, "粘贴后加载不到那个元素(id: 9)"), 1);
}

}  // namespace
}  // namespace folivra::testing
