// Drawing annotations with the pointer: what a gesture makes, at which
// size, and what it leaves in the undo history.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_line.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/mode.h"
#include "pdf/src/editor.h"
#include "tests/support/element_fixture.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/processor_fixture.h"
#include "ui/widgets/focus_manager.h"

namespace folivra::testing {
namespace {

using Type = ui::PointerEventType;
using nlohmann::json;

// Page 0 lies at the window's origin at zoom 1: view points are page points.
// A free text's first props come from the engine's face list.
class AnnotationInsertSessionTest : public WithProcessor<FramedElementFixture> {
 protected:
  AnnotationInsertSessionTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica")});
    engine.replyLater("/Style.Ensure", json{{"index", 4}});
    setMode(editor->annotationMode());
    loaded(store());
    // The steps pushed from here on are read back from the nested stack.
    undoManager->startNestedUndoStack();
    clearSent();
  }

  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }

  // One gesture of the kind's tool, as the document view hands it over:
  // the selection is cleared at the press, and a click inserts only when
  // nothing was selected before it.
  std::shared_ptr<AnnotationInsertSession> draw(const ElementTypePtr& kind, const std::vector<ui::Offset>& points,
                                                Type last = Type::up) {
    loop.advance(Editor::kInsertSessionGuard);
    // Picking a tool deselects; the tool stays picked from one gesture to the next.
    if (editor->annotationMode().activeType() != kind) editor->annotationMode().setActiveType(kind);
    const bool nothingSelected = !editor->selectedElement();
    ui::unawaited(editor->select(nullptr));
    auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(store().createInsertSession());
    EXPECT_TRUE(editor->openNewInsertSession(session));
    session->setInsertOnClick(nothingSelected);
    session->push(pointer(Type::down, points.front()));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) session->push(pointer(Type::move, points[i]));
    session->push(pointer(last, points.back()));
    loop.runUntilIdle();
    return session;
  }

  std::vector<std::string> stepLabels() {
    std::vector<std::string> labels;
    for (const UndoAction& step : undoManager->endNestedUndoStack()) labels.push_back(step.label());
    undoManager->startNestedUndoStack();
    return labels;
  }
};

TEST_F(AnnotationInsertSessionTest, AClickWithNothingSelectedMakesTheDefaultSizeCentredAndOneStep) {
  auto session = draw(AnnotationTypes::square(), {{300, 400}, {300, 400}});
  auto square = session->annotation();
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(250, 350, 350, 450));
  EXPECT_EQ(editor->selectedElement(), square);
  EXPECT_FALSE(undoManager->paused());
  EXPECT_EQ(store().elementsNow().size(), 1u);

  std::vector<UndoAction> steps = undoManager->endNestedUndoStack();
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].label(), "Insert Annotation");
  ui::unawaited(steps[0].run(steps[0].label()));
  loop.runUntilIdle();
  EXPECT_TRUE(square->deleted());
  EXPECT_TRUE(store().elementsNow().empty());
  EXPECT_EQ(engine.receivedNamed("/Delete").size(), 1u);
}

TEST_F(AnnotationInsertSessionTest, AClickWhileAnElementWasSelectedOnlyDeselects) {
  auto first = draw(AnnotationTypes::square(), {{300, 400}, {300, 400}})->annotation();
  ASSERT_EQ(editor->selectedElement(), first);
  stepLabels();
  clearSent();

  auto session = draw(AnnotationTypes::square(), {{100, 100}, {100, 100}});
  EXPECT_EQ(session->annotation(), nullptr);
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_TRUE(sentNamed("/Insert").empty());
  EXPECT_TRUE(stepLabels().empty());
  EXPECT_FALSE(undoManager->paused());
}

TEST_F(AnnotationInsertSessionTest, ADrawnAnnotationKeepsItsSizeOrTakesTheDefaultAtTheRelease) {
  struct Case {
    const char* name;
    ElementTypePtr kind;
    std::vector<ui::Offset> points;
    ui::Rect expected;
  };
  const Case cases[] = {
      // 5 is below the threshold 8: 100 by 100 centred on the release.
      {"square 5 by 30", AnnotationTypes::square(), {{100, 100}, {103, 120}, {105, 130}}, ui::Rect::fromLTRB(55, 80, 155, 180)},
      {"square drawn large", AnnotationTypes::square(), {{100, 100}, {150, 150}, {160, 170}}, ui::Rect::fromLTRB(100, 100, 160, 170)},
      // A note is made only at the release: 24 by 24 (18 points) when small.
      {"note under 8", AnnotationTypes::note(), {{100, 100}, {104, 130}, {105, 130}}, ui::Rect::fromLTRB(93, 118, 117, 142)},
      {"note drawn large", AnnotationTypes::note(), {{100, 100}, {140, 140}, {150, 160}}, ui::Rect::fromLTRB(100, 100, 150, 160)},
      // Released before the engine has answered the later moves.
      {"stamp drawn large", AnnotationTypes::stamp(), {{100, 100}, {110, 105}, {200, 150}, {300, 300}, {300, 300}},
       ui::Rect::fromLTRB(100, 100, 300, 300)},
  };
  for (const Case& c : cases) {
    clearSent();
    auto made = draw(c.kind, c.points)->annotation();
    ASSERT_NE(made, nullptr) << c.name;
    EXPECT_EQ(made->rect(), c.expected) << c.name;
    EXPECT_EQ(editor->selectedElement(), made) << c.name;
    EXPECT_EQ(stepLabels(), std::vector<std::string>{"Insert Annotation"}) << c.name;
    // A square is in the engine from the first move on; a note only at the end.
    const auto inserts = sentNamed("/Insert");
    ASSERT_EQ(inserts.size(), 1u) << c.name;
    if (c.kind == AnnotationTypes::square())
      EXPECT_EQ(rectFromJson(inserts[0]["props"]["rect"]), spannedRect(c.points[0], c.points[1])) << c.name;
    ui::unawaited(editor->select(nullptr));
  }
}

TEST_F(AnnotationInsertSessionTest, AStampDrawnUnder48TakesItsDefaultSizeWithTheToolsStampDrawn) {
  editor->annotationMode().setActiveStampIconName("SBSold");
  auto stamp = draw(AnnotationTypes::stamp(), {{100, 100}, {120, 110}, {140, 130}})->annotation();
  ASSERT_NE(stamp, nullptr);
  // 100 by 60 centred on the release.
  EXPECT_EQ(stamp->rect(), ui::Rect::fromLTRB(90, 100, 190, 160));
  EXPECT_EQ(sentNamed("/Insert").at(0)["props"]["Name"], "SBSold");
  const json last = sentNamed("/Update").back()["props"];
  EXPECT_EQ(rectFromJson(last["rect"]), ui::Rect::fromLTRB(90, 100, 190, 160));
  EXPECT_EQ(last["AP"]["N"]["@bbox"], json::parse("[0, 0, 106.0, 40.0]"));
  EXPECT_EQ(stepLabels(), std::vector<std::string>{"Insert Annotation"});
}

TEST_F(AnnotationInsertSessionTest, ALineClickDrawsTheDiagonalOfTheDefaultBoxOnThePoint) {
  auto line = std::dynamic_pointer_cast<AnnotationLine>(draw(AnnotationTypes::line(), {{300, 400}, {300, 400}})->annotation());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->lineStartPoint(), (ui::Offset{250, 350}));
  EXPECT_EQ(line->lineEndPoint(), (ui::Offset{350, 450}));
  EXPECT_EQ(editor->selectedElement(), line);
  // The tool's endings come from the kind's defaults: an open arrow at the end.
  const json last = sentNamed("/Update").back()["props"];
  EXPECT_EQ(last["L"], json::parse("[[250.0, 350.0], [350.0, 450.0]]"));
  EXPECT_EQ(rectFromJson(last["rect"]), line->path().enclosedRect());
  EXPECT_EQ(line->props()["@ending"], json::parse(R"(["None", "OpenArrow"])"));
  EXPECT_EQ(stepLabels(), std::vector<std::string>{"Insert Annotation"});
}

TEST_F(AnnotationInsertSessionTest, AMarkupBelowItsThresholdIsDeletedWithoutAStep) {
  auto session = draw(AnnotationTypes::highlight(), {{100, 100}, {160, 101}, {160, 101.5}});
  EXPECT_EQ(session->annotation(), nullptr);
  EXPECT_TRUE(store().elementsNow().empty());
  EXPECT_EQ(sentNamed("/Insert").size(), 1u);
  EXPECT_EQ(sentNamed("/Delete").size(), 1u);
  EXPECT_TRUE(logged("DELETE ( too small ), rect: [Ann][Highlight][101] rect: "));
  EXPECT_TRUE(stepLabels().empty());
  EXPECT_EQ(editor->selectedElement(), nullptr);
  EXPECT_FALSE(undoManager->paused());
}

TEST_F(AnnotationInsertSessionTest, ACancelOrARefusalLeavesNothingBehind) {
  struct Case {
    const char* name;
    ElementTypePtr kind;
    bool refuse;
    Type last;
    std::size_t inserts;
    std::size_t updates;
    std::size_t deletes;
  };
  const Case cases[] = {
      {"cancel after the square was made", AnnotationTypes::square(), false, Type::cancel, 1, 1, 1},
      // A refusal is not tried again on each move.
      {"the engine refused the square", AnnotationTypes::square(), true, Type::up, 1, 0, 0},
      {"no tool picked", nullptr, false, Type::up, 0, 0, 0},
  };
  for (const Case& c : cases) {
    clearSent();
    if (c.refuse) engine.refuseNext("/Insert");
    auto session = draw(c.kind, {{100, 100}, {150, 150}, {200, 200}, {210, 210}}, c.last);
    EXPECT_EQ(session->annotation(), nullptr) << c.name;
    EXPECT_TRUE(store().elementsNow().empty()) << c.name;
    EXPECT_EQ(editor->selectedElement(), nullptr) << c.name;
    EXPECT_TRUE(stepLabels().empty()) << c.name;
    EXPECT_FALSE(undoManager->paused()) << c.name;
    EXPECT_EQ(sentNamed("/Insert").size(), c.inserts) << c.name;
    EXPECT_EQ(sentNamed("/Update").size(), c.updates) << c.name;
    EXPECT_EQ(sentNamed("/Delete").size(), c.deletes) << c.name;
    EXPECT_EQ(editor->currentInsertSession(), nullptr) << c.name;
  }
}

TEST_F(AnnotationInsertSessionTest, AGestureWhosePageGoesLeavesNoStepAndUndoRunning) {
  for (const bool whileTheReleaseWaits : {false, true}) {
    const char* name = whileTheReleaseWaits ? "while the release waits for the engine" : "before the release";
    deliver(layout({kPortrait, kPortrait}));
    auto& second = static_cast<AnnotationBucket&>(loaded(page(1).annotations()));
    loop.advance(Editor::kInsertSessionGuard);
    editor->annotationMode().setActiveType(AnnotationTypes::square());
    auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(second.createInsertSession());
    ASSERT_TRUE(editor->openNewInsertSession(session)) << name;
    session->setInsertOnClick(true);
    session->push(pointer(Type::down, {100, 1100}));
    session->push(pointer(Type::move, {150, 1150}));
    loop.runUntilIdle();
    ASSERT_NE(session->annotation(), nullptr) << name;
    // The engine drops the second page; sent first, it is handled before
    // the reply that the release waits for.
    engine.send(layout({kPortrait}));
    if (!whileTheReleaseWaits) loop.runUntilIdle();
    session->push(pointer(Type::up, {200, 1200}));
    std::weak_ptr<AnnotationInsertSession> dropped = session;
    session.reset();
    loop.runUntilIdle();
    EXPECT_TRUE(dropped.expired()) << name;
    EXPECT_EQ(editor->currentInsertSession(), nullptr) << name;
    EXPECT_FALSE(undoManager->paused()) << name;
    EXPECT_TRUE(stepLabels().empty()) << name;
    EXPECT_EQ(editor->selectedElement(), nullptr) << name;
  }
}

TEST_F(AnnotationInsertSessionTest, TheFreeTextSessionIsMadeForTheFreeTextToolOnly) {
  editor->annotationMode().setActiveType(AnnotationTypes::text());
  EXPECT_NE(std::dynamic_pointer_cast<FreeTextInsertSession>(store().createInsertSession()), nullptr);
  editor->annotationMode().setActiveType(AnnotationTypes::square());
  EXPECT_EQ(std::dynamic_pointer_cast<FreeTextInsertSession>(store().createInsertSession()), nullptr);
}

TEST_F(AnnotationInsertSessionTest, AFreeTextStartsAtTheReleaseAQuarterPageWide) {
  // A quarter of the page wide, the release point in the middle of the left
  // edge; then one line high about it.
  const double width = page(0).rect().width() / 4;
  for (const std::vector<ui::Offset>& points : {std::vector<ui::Offset>{{100, 300}, {100, 300}},
                                                std::vector<ui::Offset>{{100, 300}, {180, 340}, {200, 350}}}) {
    auto made = draw(AnnotationTypes::text(), points)->annotation();
    ASSERT_NE(made, nullptr);
    const ui::Offset release = points.back();
    EXPECT_EQ(made->rect().left, release.dx);
    EXPECT_EQ(made->rect().width(), width);
    EXPECT_DOUBLE_EQ(made->rect().center().dy, release.dy);
    EXPECT_EQ(editor->selectedElement(), made);
    EXPECT_TRUE(editor->editingElement());
    ui::unawaited(editor->select(nullptr));
    loop.runUntilIdle();
  }
}

// While a free text is placed (here its style waits for the engine), the
// printable keys that reach the document wait for its field and go in, in
// order, once it is being edited; Enter, of either keyboard part, breaks the line there and Backspace takes
// back the last of them. Escape drops them and still acts on the document; a placement that makes nothing
// keeps none. Either way, keys after it reach the document again.
TEST_F(AnnotationInsertSessionTest, KeysTypedWhileAFreeTextIsPlacedWaitForItsField) {
  using Key = ui::LogicalKeyboardKey;
  // What the document's key handling answered a press and release; ignored without one.
  auto press = [&](const Key& key, std::string character = {}, ui::KeyModifiers modifiers = {}) {
    ui::FocusScopeNode& node = editor->focusNode();
    ui::KeyEventResult result = ui::KeyEventResult::ignored;
    for (const ui::KeyEventType type : {ui::KeyEventType::down, ui::KeyEventType::up}) {
      const ui::KeyEvent event{
          .type = type, .logicalKey = key, .modifiers = modifiers, .character = character};
      const ui::KeyEventResult answered =
          node.onKeyEvent ? node.onKeyEvent(node, event) : ui::KeyEventResult::ignored;
      if (type == ui::KeyEventType::down) result = answered;
    }
    return result;
  };
  auto handled = [](ui::KeyEventResult result) { return result == ui::KeyEventResult::handled; };
  struct Case {
    const char* name;
    bool refuse;
    bool escape;
    const char* text;  // the free text's, or none
  };
  const Case cases[] = {
      {"typed", false, false, "Hi there\n\n"},
      {"typed, then Escape", false, true, ""},
      {"the engine refused the free text", true, false, nullptr},
  };
  engine.holdLateReplies("/Style.Ensure");
  for (const Case& c : cases) {
    clearSent();
    if (c.refuse) engine.refuseNext("/Insert");
    auto session = draw(AnnotationTypes::text(), {{100, 300}, {100, 300}});
    const std::vector<json> waiting = engine.receivedNamed("/Style.Ensure");
    ASSERT_FALSE(waiting.empty()) << c.name;
    // What a key types is its text; the key itself does not matter here.
    for (const char letter : std::string("Hi ther"))
      EXPECT_TRUE(handled(
          press(letter == ' ' ? Key::space : Key::keyA, std::string(1, letter), {.shift = letter == 'H'})))
          << c.name << ": " << letter;
    // A slip taken back with Backspace, a character of two bytes here.
    EXPECT_TRUE(handled(press(Key::keyA, "\u00e9"))) << c.name;
    EXPECT_TRUE(handled(press(Key::backspace, "\b"))) << c.name;
    EXPECT_TRUE(handled(press(Key::keyE, "e"))) << c.name;
    EXPECT_TRUE(handled(press(Key::enter, "\r", {.shift = true}))) << c.name;
    EXPECT_TRUE(handled(press(Key::numpadEnter, "\r"))) << c.name;
    // Commands and other keys are not typing: they act as before.
    EXPECT_FALSE(handled(press(Key::keyV, "v", {.control = true}))) << c.name;
    EXPECT_FALSE(handled(press(Key::enter, "\r", {.control = true}))) << c.name;
    EXPECT_FALSE(handled(press(Key::tab))) << c.name;
    if (c.escape) EXPECT_FALSE(handled(press(Key::escape))) << c.name;
    engine.sendLateReply("/Style.Ensure", waiting.back()["_id"].get<std::int64_t>(), json{{"index", 4}});
    loop.runUntilIdle();
    auto made = std::dynamic_pointer_cast<AnnotationText>(session->annotation());
    if (!c.text) {
      EXPECT_EQ(made, nullptr) << c.name;
    } else {
      ASSERT_NE(made, nullptr) << c.name;
      EXPECT_TRUE(editor->editingElement()) << c.name;
      EXPECT_EQ(made->controller().text(), c.text) << c.name;
      EXPECT_EQ(made->controller().selection(), ui::TextSelection::collapsed(int(std::string(c.text).size())))
          << c.name;
    }
    EXPECT_FALSE(handled(press(Key::keyH, "h"))) << c.name << ": no longer held";
    ui::unawaited(editor->select(nullptr));
    loop.runUntilIdle();
  }
}

}  // namespace
}  // namespace folivra::testing
