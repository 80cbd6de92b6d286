// The document view's lowest layer: where each pointer gesture goes, the
// serial handling of its events, the hover outline, and the draggable areas
// of the selected element.

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/src/bucket.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/editor.h"
#include "pdf/src/insert_session.h"
#include "pdf/src/page.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "tests/support/document_view_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_elements.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/listenable_builder.h"
#include "workspace/arena/draggable.h"
#include "workspace/arena/layers/root_layer.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// A test element whose hit test throws while `throws` is set.
class FragileElement : public TestElement {
 public:
  using TestElement::TestElement;
  bool hitTest(ui::Offset pagePoint) const override {
    if (throws) throw std::runtime_error("hit test broke");
    return TestElement::hitTest(pagePoint);
  }
  mutable bool throws = false;
};

// A text markup as the document model has it: no body, no handles.
class MarkupElement : public TestElement {
 public:
  using TestElement::TestElement;
  std::string draggableBodyName() const override { return "none"; }
  std::vector<std::string> draggableHandleNames() const override { return {}; }
};

// A loaded two-page document on the fake engine's element stores, shown in
// a document view at the window's origin at zoom 1 with only the root layer:
// window and document coordinates coincide on the first page.
class RootLayerTest : public DocumentViewFixture {
 protected:
  RootLayerTest() { engine.serveElementStores(); }

  void show(bool framed = true, bool dark = false, ui::Widgets above = {}) {
    if (!editor) openViewport(layout({kPortrait, kPortrait}));
    if (framed) frame(1, 0, 0);
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    tester->pumpWidget(ui::Theme({
        .data = dark ? MyThemeManager::dark() : MyThemeManager::light(),
        // Rebuilt as the editor view rebuilds it.
        .child = ui::ListenableBuilder({
            .listenables = {&editor->modeNotifier(), &editor->selectionCounter(), &pdfViewport->frameNotifier()},
            .builder = [this, above](ui::BuildContext&, const ui::WidgetRef&) -> ui::WidgetRef {
              ui::Widgets layers{DocumentScrollViewRootLayer({.key = ui::ValueKey("RootLayer"), .editor = editor.get()})};
              layers.insert(layers.end(), above.begin(), above.end());
              return DocumentScrollView({.editor = editor.get(), .layers = std::move(layers)});
            },
        }),
    }));
    settle();
    clearSent();
  }
  void settle() {
    runLoops();
    tester->pump();
    runLoops();
  }
  void advance(milliseconds time) {
    tester->loop().advance(time);
    loop.advance(time);
    settle();
  }
  PDFPage& page(int index = 0) { return *editor->getPageAtIndex(index); }
  BucketBase& loaded(BucketBase& store) {
    ui::unawaited(store.ensureLoaded());
    runLoops();
    return store;
  }
  template <class E = TestElement>
  std::shared_ptr<E> inserted(BucketBase& store, const ElementTypePtr& kind, const ui::Rect& rect) {
    json props = json::object();
    props["rect"] = rectToJson(rect);
    auto element = std::make_shared<E>(kind, store, props);
    ui::unawaited(store.insert(element));
    runLoops();
    return element;
  }
  void setMode(Mode& mode, ElementTypePtr tool = nullptr) {
    editor->setMode(mode);
    advance(Editor::kModeSwitchDelay);
    mode.setActiveType(std::move(tool));
  }
  // The pointer presses, and later lets go, at `at`.
  ui::TestGesture press(ui::Offset at, int buttons = ui::kPrimaryButton) {
    ui::TestGesture gesture = tester->createGesture(ui::PointerDeviceKind::mouse, buttons);
    gesture.down(at);
    settle();
    return gesture;
  }
  void release(ui::TestGesture& gesture) {
    gesture.up();
    settle();
  }
  // The kinds of pointer "/Input" sent, but the enters (3) and exits (4)
  // that the mouse tracker sends whenever the pointer comes over the view
  // or leaves it (for an area above it, say).
  std::vector<int> inputTypes() {
    std::vector<int> types;
    for (const json& message : sentNamed("/Input"))
      if (message["inputType"] != 3 && message["inputType"] != 4) types.push_back(message["inputType"].get<int>());
    return types;
  }
  std::shared_ptr<PDFElement> selected() { return editor->selectedElement(); }

  LogCapture log;
};

// Page 0's elements: a square and a link and a highlight in the annotation
// store, a text block in the content store.
struct Scene {
  std::shared_ptr<TestElement> square, link, text;
  std::shared_ptr<MarkupElement> highlight;
  static constexpr ui::Offset kEmpty{700, 500};
  static constexpr ui::Offset kOverSquare{150, 150};
  static constexpr ui::Offset kOverLink{350, 150};
  static constexpr ui::Offset kOverHighlight{150, 320};
  static constexpr ui::Offset kOverText{550, 150};
};

class RootLayerSceneTest : public RootLayerTest {
 protected:
  void SetUp() override {
    showScene();
  }
  void showScene(bool dark = false, ui::Widgets above = {}) {
    show(true, dark, std::move(above));
    BucketBase& annotations = loaded(page().annotations());
    scene.square = inserted(annotations, AnnotationTypes::square(), ui::Rect::fromLTRB(100, 100, 200, 200));
    scene.link = inserted(annotations, AnnotationTypes::link(), ui::Rect::fromLTRB(300, 100, 400, 200));
    scene.highlight = inserted<MarkupElement>(annotations, AnnotationTypes::highlight(), ui::Rect::fromLTRB(100, 300, 200, 340));
    scene.text = inserted(loaded(page().contents()), ContentTypes::text(), ui::Rect::fromLTRB(500, 100, 600, 200));
    clearSent();
  }
  Scene scene;
};

TEST_F(RootLayerSceneTest, TheRoutingDecisionSendsOnlyAPressWithoutToolOverNothingToTheEngine) {
  struct Case {
    const char* name;
    Mode& mode;
    ElementTypePtr tool;
    bool elementUnder;
    bool layerTakes;
  };
  const Case cases[] = {
      {"viewing, nothing under", editor->noneMode(), nullptr, false, false},
      {"viewing, an element under", editor->noneMode(), nullptr, true, true},
      {"annotating without tool, nothing under", editor->annotationMode(), nullptr, false, false},
      {"annotating without tool, an element under", editor->annotationMode(), nullptr, true, true},
      {"annotating with a tool, nothing under", editor->annotationMode(), AnnotationTypes::ink(), false, true},
      {"annotating with a tool, an element under", editor->annotationMode(), AnnotationTypes::ink(), true, true},
      {"content, nothing under", editor->contentMode(), nullptr, false, true},
      {"content with a tool, nothing under", editor->contentMode(), ContentTypes::text(), false, true},
  };
  for (const Case& c : cases) {
    c.mode.setActiveType(c.tool);
    EXPECT_EQ(rootLayerTakesGesture(c.mode, c.elementUnder ? scene.square.get() : nullptr), c.layerTakes) << c.name;
    c.mode.setActiveType(nullptr);
  }
}

// Where a press goes, by mode and what lies under it: the engine (an
// "/Input" press), a new insert session, or the element it selects.
TEST_F(RootLayerSceneTest, APressGoesToTheEngineAnInsertSessionOrTheElementUnderIt) {
  enum class Route { engine, insert, select, deselect };
  struct Case {
    const char* name;
    Mode& mode;
    ElementTypePtr tool;
    ui::Offset at;
    Route route;
    std::shared_ptr<TestElement> Scene::*selects = nullptr;
  };
  const Case cases[] = {
      {"viewing, nothing", editor->noneMode(), nullptr, Scene::kEmpty, Route::engine},
      {"viewing, an annotation", editor->noneMode(), nullptr, Scene::kOverSquare, Route::select, &Scene::square},
      {"viewing, a link is no element", editor->noneMode(), nullptr, Scene::kOverLink, Route::engine},
      {"viewing, a highlight: its text is the engine's", editor->noneMode(), nullptr, Scene::kOverHighlight,
       Route::engine},
      {"viewing, content is not the mode's", editor->noneMode(), nullptr, Scene::kOverText, Route::engine},
      {"annotating, nothing", editor->annotationMode(), nullptr, Scene::kEmpty, Route::engine},
      {"annotating, an annotation", editor->annotationMode(), nullptr, Scene::kOverSquare, Route::select,
       &Scene::square},
      {"square tool, nothing", editor->annotationMode(), AnnotationTypes::square(), Scene::kEmpty, Route::insert},
      {"square tool, own kind", editor->annotationMode(), AnnotationTypes::square(), Scene::kOverSquare,
       Route::select, &Scene::square},
      {"square tool, other kind", editor->annotationMode(), AnnotationTypes::square(), Scene::kOverHighlight,
       Route::insert},
      {"square tool, a link", editor->annotationMode(), AnnotationTypes::square(), Scene::kOverLink, Route::insert},
      {"highlight tool, own kind", editor->annotationMode(), AnnotationTypes::highlight(), Scene::kOverHighlight,
       Route::engine},
      {"content, nothing", editor->contentMode(), nullptr, Scene::kEmpty, Route::deselect},
      {"content, own kind", editor->contentMode(), nullptr, Scene::kOverText, Route::select, &Scene::text},
      {"content, a link lies above", editor->contentMode(), nullptr, Scene::kOverLink, Route::select, &Scene::link},
      {"content, an annotation is not the mode's", editor->contentMode(), nullptr, Scene::kOverSquare,
       Route::deselect},
      {"text tool, nothing", editor->contentMode(), ContentTypes::text(), Scene::kEmpty, Route::insert},
      {"text tool, own kind", editor->contentMode(), ContentTypes::text(), Scene::kOverText, Route::select,
       &Scene::text},
  };
  for (const Case& c : cases) {
    setMode(c.mode, c.tool);
    // A selected markup puts no areas over the others.
    ui::unawaited(editor->select(scene.highlight));
    editor->setCurrentInsertSession(nullptr);
    advance(Editor::kInsertSessionGuard);
    clearSent();
    ui::TestGesture gesture = press(c.at);
    const std::vector<int> sent = inputTypes();
    const bool toEngine = !sent.empty() && sent.front() == 0;
    EXPECT_EQ(toEngine, c.route == Route::engine) << c.name;
    EXPECT_EQ(editor->currentInsertSession() != nullptr, c.route == Route::insert) << c.name;
    if (c.route == Route::select) {
      EXPECT_EQ(selected(), scene.*c.selects) << c.name;
    } else {
      EXPECT_EQ(selected(), nullptr) << c.name;
    }
    gesture.cancel();
    settle();
    c.mode.setActiveType(nullptr);
  }
}

// The eraser deletes the pen strokes a pressed pointer touches, each its
// own undo step; it passes over other annotations, draws nothing, and a
// pointer that only hovers erases nothing.
TEST_F(RootLayerSceneTest, TheEraserDeletesThePenStrokesItIsDraggedOverOneUndoStepEach) {
  BucketBase& annotations = page().annotations();
  auto first = inserted(annotations, AnnotationTypes::ink(), ui::Rect::fromLTRB(100, 400, 200, 440));
  auto second = inserted(annotations, AnnotationTypes::ink(), ui::Rect::fromLTRB(300, 400, 400, 440));
  setMode(editor->annotationMode(), AnnotationTypes::eraser());
  clearSent();
  const auto present = [&](const std::shared_ptr<TestElement>& element) {
    return std::ranges::count(annotations.elementsNow(), element) == 1;
  };

  tester->hoverAt({150, 420});
  settle();
  EXPECT_TRUE(present(first)) << "hovering erases nothing";
  ui::TestGesture gesture = press({150, 420});
  for (const ui::Offset at :
       {Scene::kOverSquare, Scene::kOverHighlight, ui::Offset{350, 420}, ui::Offset{360, 420}}) {
    gesture.moveTo(at);
    settle();
  }
  release(gesture);
  EXPECT_FALSE(present(first));
  EXPECT_FALSE(present(second));
  EXPECT_TRUE(present(scene.square) && present(scene.link) && present(scene.highlight));
  EXPECT_EQ(sentNamed("/Delete").size(), 2u) << "each stroke once";
  EXPECT_TRUE(sentNamed("/Insert").empty());
  EXPECT_EQ(editor->currentInsertSession(), nullptr);
  EXPECT_TRUE(inputTypes().empty()) << "the engine had none of the gesture";

  editor->undo();
  settle();
  EXPECT_TRUE(present(second));
  EXPECT_FALSE(present(first));
  editor->undo();
  settle();
  EXPECT_TRUE(present(first));
}

TEST_F(RootLayerSceneTest, TheEngineHasEveryEventOfItsGestureUntilTheRelease) {
  ui::TestGesture gesture = press(Scene::kEmpty);
  gesture.moveTo(Scene::kOverSquare);
  settle();
  release(gesture);
  EXPECT_EQ(inputTypes(), (std::vector<int>{0, 2, 1})) << "press, move over an element, release";
  EXPECT_EQ(selected(), nullptr);
}

TEST_F(RootLayerSceneTest, APressOnAnUnselectedMovableElementDragsItAtOnce) {
  const ui::Rect before = scene.square->rect();
  ui::TestGesture gesture = press(Scene::kOverSquare);
  EXPECT_EQ(selected(), scene.square);
  gesture.moveBy({30, 20});
  settle();
  release(gesture);
  EXPECT_EQ(scene.square->rect(), before.shift({30, 20}));
  EXPECT_EQ(editor->currentDragSession(), nullptr) << "the release closed the drag";
  EXPECT_TRUE(inputTypes().empty());
}

TEST_F(RootLayerSceneTest, APressCloseAfterTheSessionsLastEventJoinsItAndALaterOneStartsAnother) {
  setMode(editor->annotationMode(), AnnotationTypes::square());
  struct Case {
    milliseconds after;
    bool sameSession;
  };
  const Case cases[] = {{milliseconds(599), true}, {milliseconds(600), false}};
  for (const Case& c : cases) {
    editor->setCurrentInsertSession(nullptr);
    advance(Editor::kInsertSessionGuard);
    ui::TestGesture first = press(Scene::kEmpty);
    const std::shared_ptr<InsertSession> session = editor->currentInsertSession();
    ASSERT_NE(session, nullptr);
    // The session stays the editor's until its release has been handled.
    editor->setCurrentInsertSession(session);
    advance(c.after);
    ui::TestGesture second = tester->createGesture();
    second.down(Scene::kEmpty + ui::Offset{10, 10});
    settle();
    EXPECT_EQ(editor->currentInsertSession() == session, c.sameSession) << c.after.count();
    second.cancel();
    first.cancel();
    settle();
  }
}

// Typing held for a box being placed is not meant for it once the user
// presses on the document, whether a tool or the engine takes the press.
TEST_F(RootLayerSceneTest, APressOnTheDocumentDropsTypingHeldForABoxBeingPlaced) {
  auto type = [&](const char* text) {
    return tester->sendKeyEvent(
        {.type = ui::KeyEventType::down, .logicalKey = ui::LogicalKeyboardKey::keyA, .character = text});
  };
  for (const bool withTool : {true, false}) {
    const char* name = withTool ? "a tool's press" : "the engine's press";
    setMode(withTool ? static_cast<Mode&>(editor->annotationMode()) : editor->noneMode(),
            withTool ? AnnotationTypes::square() : nullptr);
    std::shared_ptr<Editor::TypingHold> hold = editor->holdTyping();
    EXPECT_TRUE(type("a")) << name;
    EXPECT_EQ(hold->typed, "a") << name;
    ui::TestGesture gesture = press(Scene::kEmpty);
    EXPECT_EQ(hold->typed, "") << name;
    EXPECT_FALSE(type("b")) << name << ": typing reaches the document again";
    EXPECT_EQ(hold->typed, "") << name;
    gesture.cancel();
    settle();
  }
}

TEST_F(RootLayerSceneTest, AClickOnAHighlightSelectsItAndADragAcrossTextDoesNot) {
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", "across"}, {"rects", json::object()}}}});
  struct Case {
    const char* name;
    ui::Offset releaseBy;
    bool selects;
  };
  const Case cases[] = {
      {"released 4 px away", {4, -4}, true},
      {"dragged across the text", {5, 0}, false},
  };
  for (const Case& c : cases) {
    ui::unawaited(editor->select(nullptr));
    clearSent();
    ui::TestGesture gesture = press(Scene::kOverHighlight);
    gesture.moveBy(c.releaseBy);
    settle();
    release(gesture);
    EXPECT_EQ(selected() == scene.highlight, c.selects) << c.name;
    EXPECT_EQ(inputTypes(), (std::vector<int>{0, 2, 1})) << c.name << ": the gesture was the engine's";
    EXPECT_EQ(!sentNamed("/Selection.Clear").empty(), c.selects) << c.name;
  }
}

// A selected highlight has no areas over it, so the pointer hovers it in
// the root layer.
TEST_F(RootLayerSceneTest, HoverKeepsTheSelectedElementOutOfTheHoverAndLeavingClearsIt) {
  ui::unawaited(editor->select(scene.highlight));
  settle();
  tester->hoverAt(Scene::kEmpty);
  settle();
  EXPECT_EQ(editor->hoveringElement().value(), nullptr);
  tester->hoverAt(Scene::kOverSquare);
  settle();
  EXPECT_EQ(editor->hoveringElement().value(), scene.square);
  tester->hoverAt(Scene::kOverHighlight);
  settle();
  EXPECT_EQ(editor->hoveringElement().value(), scene.square) << "the selected element is no hover";
  tester->hoverExit();
  settle();
  EXPECT_EQ(editor->hoveringElement().value(), nullptr);
}

// The cursor over a resting pointer follows each mode and tool at once: the
// layer's arrow while a tool draws, else the engine's choice, which it makes
// afresh where the pointer rests. Leaving the view, the engine lets go too.
TEST_F(RootLayerSceneTest, TheCursorFollowsEachModeAndToolWhereThePointerRests) {
  const auto cursor = [this] { return tester->binding().gestureBinding().mouseTracker().currentCursor(); };
  // The hovers the engine heard since the last look (the pointer rests).
  const auto hoversSent = [this] {
    const std::vector<int> types = inputTypes();
    clearSent();
    return int(std::count(types.begin(), types.end(), 2));
  };
  tester->hoverAt(Scene::kOverText);
  settle();
  EXPECT_EQ(cursor(), ui::MouseCursor::uncontrolled);
  EXPECT_EQ(hoversSent(), 1);
  struct Step {
    const char* what;
    Mode& mode;
    ElementTypePtr tool;
    ui::MouseCursor shown;
    int hovers;
  };
  for (const Step& step : {Step{"a square tool", editor->annotationMode(), AnnotationTypes::square(), ui::MouseCursor::basic, 0},
                           Step{"annotating without a tool", editor->annotationMode(), nullptr, ui::MouseCursor::uncontrolled, 1},
                           Step{"editing page content", editor->contentMode(), nullptr, ui::MouseCursor::basic, 0},
                           Step{"viewing", editor->noneMode(), nullptr, ui::MouseCursor::uncontrolled, 1}}) {
    setMode(step.mode, step.tool);
    settle();
    EXPECT_EQ(cursor(), step.shown) << step.what;
    EXPECT_EQ(hoversSent(), step.hovers) << step.what;
  }
  tester->hoverExit();
  settle();
  const std::vector<json> sent = sentNamed("/Input");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["inputType"], 4) << "the engine's cursor goes with the pointer";
}

TEST_F(RootLayerSceneTest, AnEventThatThrowsIsReportedAndOnlyItIsDropped) {
  auto fragile = inserted<FragileElement>(page().annotations(), AnnotationTypes::square(),
                                          ui::Rect::fromLTRB(100, 500, 200, 560));
  fragile->throws = true;
  ui::TestGesture broken = press({150, 530});
  fragile->throws = false;
  broken.cancel();
  settle();
  EXPECT_EQ(log.reports().size(), 1u);
  ui::TestGesture next = press({150, 530});
  EXPECT_EQ(selected(), fragile) << "the next press is handled";
  release(next);
}

// A press waits while the highlight's edit ends; the document closes
// meanwhile: the press still finishes, the events queued behind it are dropped.
TEST_F(RootLayerSceneTest, EventsStillQueuedWhenTheDocumentClosesAreDropped) {
  auto other = inserted(page().annotations(), AnnotationTypes::square(), ui::Rect::fromLTRB(300, 400, 400, 460));
  ui::Completer<void> endEdit;
  scene.highlight->endEdit = [&] { return endEdit.future(); };
  ui::unawaited(editor->select(scene.highlight));
  settle();
  editor->startEditSelectedElement();
  ui::TestGesture waiting = press(Scene::kOverSquare);
  release(waiting);
  ui::TestGesture queued = press({350, 430});
  release(queued);
  ui::unawaited(editor->close());
  settle();
  endEdit.complete();
  settle();
  EXPECT_EQ(selected(), scene.square) << "the press under way selected its element";
  EXPECT_NE(selected(), other) << "the press queued behind it was dropped";
}

// Both the layer and the scroll view beneath it listen for secondary
// clicks: only one of them opens the menu, which first asks for the text.
// A click that selects an element leaves the document menu out; a drawing
// tool draws with the primary button only.
TEST_F(RootLayerSceneTest, ASecondaryClickOpensOneContextMenu) {
  engine.replyLater("/Selection.GetDetails", json{{"details", {{"text", ""}, {"rects", json::object()}}}});
  const struct {
    bool squareTool;
    ui::Offset at;
    std::size_t asked;
  } cases[] = {
      {false, Scene::kEmpty, 1},
      {false, Scene::kOverSquare, 0},
      {true, Scene::kEmpty, 1},
      {true, Scene::kOverSquare, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.squareTool ? "square tool at " : "viewing at ") + std::to_string(c.at.dx));
    if (c.squareTool) setMode(editor->annotationMode(), AnnotationTypes::square());
    editor->setCurrentInsertSession(nullptr);
    advance(Editor::kInsertSessionGuard);
    clearSent();
    tester->tapAt(c.at, ui::kSecondaryButton);
    advance(milliseconds(100));
    EXPECT_EQ(sentNamed("/Selection.GetDetails").size(), c.asked);
    EXPECT_EQ(editor->currentInsertSession(), nullptr);
    EXPECT_TRUE(sentNamed("/Insert").empty());
  }
  EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
    return line.find("Cancel ContextMenu showing when an element is selected!") != std::string::npos;
  }));
}

// The selected square's areas: its body and eight round handles on its
// rectangle grown by 4, each 8 px across.
TEST_F(RootLayerSceneTest, TheSelectedElementsAreasArePlacedKeyedByName) {
  ui::unawaited(editor->select(scene.square));
  settle();
  EXPECT_EQ(tester->getRect(ui::find::byKey(ui::ValueKey("DraggableArea-move"))),
            ui::Rect::fromLTRB(96, 96, 204, 204));
  EXPECT_EQ(tester->getRect(ui::find::byKey(ui::ValueKey("DraggableArea-topLeft"))),
            ui::Rect::fromLTRB(92, 92, 100, 100));
  EXPECT_EQ(tester->count(ui::find::byType<DraggableAreaWidget>()), 9);
  ui::unawaited(editor->select(scene.highlight));
  settle();
  EXPECT_FALSE(tester->any(ui::find::byKey(ui::ValueKey("DraggableArea-move")))) << "a markup has no body";
}

TEST_F(RootLayerSceneTest, AHandleResizesSendsItsCursorOncePerNameAndLetsTheWheelScroll) {
  ui::unawaited(editor->select(scene.square));
  settle();
  std::map<std::string, std::string> cursorOf;
  for (const auto& handle : scene.square->draggableHandles()) cursorOf[handle->name()] = handle->cursor();
  clearSent();
  for (ui::Offset at : {ui::Offset{94, 150}, ui::Offset{95, 151}, ui::Offset{206, 150}, ui::Offset{150, 94},
                        ui::Offset{400, 400}}) {
    tester->hoverAt(at);
    settle();
    // Over the handles and the page the window shows what the engine
    // chose from these names (and its I-beam and hand), not the toolkit's.
    EXPECT_EQ(tester->binding().gestureBinding().mouseTracker().currentCursor(), ui::MouseCursor::uncontrolled)
        << at.dx << "," << at.dy;
  }
  std::vector<std::string> cursors;
  for (const json& message : sentNamed("/Cursor.Update")) cursors.push_back(message["cursor"].get<std::string>());
  EXPECT_EQ(cursors, (std::vector<std::string>{cursorOf["left"], cursorOf["right"], cursorOf["top"], "Pointer"}));

  const ui::Offset before = pdfViewport->position();
  tester->scrollAt({94, 150}, {0, 40});
  settle();
  EXPECT_EQ(pdfViewport->position().dy, before.dy + 40);
  EXPECT_EQ(editor->currentDragSession(), nullptr);
  pdfViewport->setPosition(before);
  settle();

  const ui::Rect rect = scene.square->rect();
  clearSent();
  ui::TestGesture gesture = press({94, 150});
  gesture.moveBy({-20, 0});
  settle();
  release(gesture);
  EXPECT_EQ(scene.square->rect(), ui::Rect::fromLTRB(rect.left - 20, rect.top, rect.right, rect.bottom));
  EXPECT_TRUE(inputTypes().empty()) << "the root layer saw nothing";
}

// A crop handle is hidden: drawn transparent, it still starts a drag.
TEST_F(RootLayerTest, AHiddenAreaStillTakesThePressAndStartsItsDrag) {
  engine.serveElementStores();
  openViewport(layout({kPortrait, kPortrait}));
  frame(1, 0, 0);
  auto square = inserted(loaded(page().annotations()), AnnotationTypes::square(), ui::Rect::fromLTRB(100, 100, 200, 200));
  std::shared_ptr<DraggableArea> corner = square->draggableHandles().back();  // bottom right
  std::vector<std::string> madeFor;
  show(true, false,
       {ui::Stack({.children = {ui::Positioned({
                       .left = 196,
                       .top = 196,
                       .width = 8,
                       .height = 8,
                       .child = DraggableAreaWidget({
                           .area = corner,
                           .editor = editor.get(),
                           .sessionMaker =
                               [&](std::shared_ptr<DraggableArea> area) {
                                 madeFor.push_back(area->name());
                                 return square->createDragSession(std::move(area));
                               },
                           .hidden = true,
                       }),
                   })}})});
  ui::TestGesture gesture = press({200, 200});
  gesture.moveBy({10, 10});
  settle();
  release(gesture);
  EXPECT_EQ(madeFor, (std::vector<std::string>{"bottomRight"}));
  EXPECT_EQ(square->rect(), ui::Rect::fromLTRB(100, 100, 210, 210));
  EXPECT_EQ(selected(), nullptr) << "the root layer beneath saw nothing";
}

// A selected square with its round handles (a white rim around the accent)
// and its dashed body, drawn in the theme; the picture is kept.
class RootLayerPictureTest : public RootLayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RootLayerPictureTest, ASelectedSquareShowsHandlesAndADashedBody) {
  const bool dark = GetParam();
  show(true, dark);
  auto square = inserted(loaded(page().annotations()), AnnotationTypes::square(), ui::Rect::fromLTRB(60, 60, 260, 180));
  ui::unawaited(editor->select(square));
  settle();
  const ui::Image image = tester->renderImage(dark ? ui::Color{0xFF303030} : ui::Colors::white);
  const std::string file = std::string("issue-77-selected-square-") + (dark ? "dark" : "light") + ".png";
  EXPECT_TRUE(image.savePng(::testing::TempDir() + file));
  const ui::Color accent = (dark ? MyThemeManager::dark() : MyThemeManager::light()).toggleableActiveColor();
  // The grown rectangle's corner (56, 56) is the top-left handle's centre.
  EXPECT_EQ(image.pixelAt(56, 56), accent);
  // The 1 px line falls between two pixel rows.
  const ui::Color background = image.pixelAt(150, 120);
  int dashed = 0, gaps = 0;
  for (int x = 70; x < 130; ++x)
    (image.pixelAt(x, 183) != background || image.pixelAt(x, 184) != background ? dashed : gaps)++;
  EXPECT_GE(dashed, 25) << "the body's bottom edge is dashed";
  EXPECT_GE(gaps, 25);
}

INSTANTIATE_TEST_SUITE_P(Themes, RootLayerPictureTest, ::testing::Bool());

TEST_F(RootLayerTest, EventsBeforeTheFirstFrameWaitAndAreHandledInOrderAfterIt) {
  show(/*framed=*/false);
  ui::TestGesture early = press({300, 300});
  early.moveBy({5, 0});
  early.up();
  settle();
  EXPECT_TRUE(inputTypes().empty()) << "nothing can be hit before the first frame";
  frame(1, 0, 0);
  settle();
  ui::TestGesture later = press({400, 300});
  EXPECT_EQ(inputTypes(), (std::vector<int>{0, 2, 1, 0}));
  const std::vector<json> sent = sentNamed("/Input");
  EXPECT_EQ(sent.front()["positionX"], 300);
  EXPECT_EQ(sent.back()["positionX"], 400);
  release(later);
}

}  // namespace
}  // namespace folivra::testing
