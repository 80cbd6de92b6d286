// The content mode's tools: what a click or a drag of the text, image and
// redaction tools makes, and the placeholder shown while the pointer is down.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/undo_manager.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_insert_session.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/editor.h"
#include "test_paths.h"
#include "tests/support/fake_content_paragraph.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/processor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "ui/painting/image.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace folivra::testing {
namespace {

using Type = ui::PointerEventType;
using nlohmann::json;

// Page 0 lies at the window's origin at zoom 1: view points are page points.
class ContentInsertSessionTest : public WithProcessor<FramedElementFixture> {
 protected:
  // The faces and the late style reply are registered before the content mode is entered and the
  // store loaded, so requests made along the way find an answer. Clearing the sent messages last
  // leaves a test with its own traffic.
  ContentInsertSessionTest() {
    serveFaces({faceEntry("Helvetica", "Helvetica")});
    // Style requests are answered with index 4, which the text click test then expects back as the
    // new block's beginning style.
    engine.replyLater("/Style.Ensure", json{{"index", 4}});
    setMode(editor->contentMode());
    loaded(store());
    // The undo steps are collected in a nested stack that `stepLabels` ends in order to read them.
    undoManager->startNestedUndoStack();
    clearSent();
  }

  ContentBucket& store() { return static_cast<ContentBucket&>(page(0).contents()); }

  // One gesture of the kind's tool as the document view hands it over: the
  // selection is cleared at the press, and the session inserts as for a
  // click only when nothing was selected before it. The image decoder runs
  // on a worker thread: the loop turns until the gesture has been handled.
  std::shared_ptr<ContentInsertSession> draw(const ElementTypePtr& kind, ui::Offset from, ui::Offset to) {
    // The clock moves on by the guard interval first, so that a test may draw several times in a
    // row and still have `openNewInsertSession` accept the new session.
    loop.advance(Editor::kInsertSessionGuard);
    // Picking a tool deselects, so it is picked here just when it differs from the active one.
    // Otherwise the selection made by `selectSomething` would be lost before it is looked at.
    if (editor->contentMode().activeType() != kind) editor->contentMode().setActiveType(kind);
    loop.runUntilIdle();
    // Read before the next line clears the selection: afterwards it would be true for every
    // gesture, and a tiny drag would insert like a click.
    const bool nothingSelected = !editor->selectedElement();
    ui::unawaited(editor->select(nullptr));
    auto session = std::dynamic_pointer_cast<ContentInsertSession>(store().createInsertSession());
    EXPECT_TRUE(editor->openNewInsertSession(session));
    session->setInsertOnClick(nothingSelected);
    session->push(pointer(Type::down, from));
    if (from != to) session->push(pointer(Type::move, to));
    session->push(pointer(Type::up, to));
    // Real time, not the loop's own clock, because the decoder works on a real thread. The limit
    // of 60 seconds lets a gesture that never finishes fail the test's expectations instead of
    // hanging the run.
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (editor->currentInsertSession() == session && std::chrono::steady_clock::now() < hang) {
      loop.runUntilIdle();
      std::this_thread::yield();
    }
    // The session may stop being the current one with work still queued behind it, so the loop
    // turns once more before the caller looks at the results.
    loop.runUntilIdle();
    return session;
  }

  // A selected element, as after a press on it.
  void selectSomething() {
    // Picking the tool deselects: it is picked before the selection.
    editor->contentMode().setActiveType(ContentTypes::text());
    loop.runUntilIdle();
    // This block lies at 500 to 600 by 900 to 950, well away from the drags that start at (100,
    // 100).
    auto other = inserted(store(), ContentTypes::text(), ui::Rect::fromLTRB(500, 900, 600, 950));
    ui::unawaited(editor->select(other));
    loop.runUntilIdle();
    clearSent();
  }

  // Reading also empties the engine's record, so a second call returns just the later inserts. A
  // test that needs another message from the same gesture has to take it before calling this.
  std::vector<json> insertedProps() {
    std::vector<json> props;
    for (const json& message : sentNamed("/Insert")) props.push_back(message["props"]);
    engine.clearReceived();
    return props;
  }

  // Ending the nested stack hands over its steps, and a new one is started at once, so a call
  // reports what was done since the previous call.
  std::vector<std::string> stepLabels() {
    std::vector<std::string> labels;
    for (const UndoAction& step : undoManager->endNestedUndoStack()) labels.push_back(step.label());
    undoManager->startNestedUndoStack();
    return labels;
  }

  // As a member it is constructed before the constructor's body runs, and so exists by the time
  // the store is loaded.
  FakeContentParagraphs paragraphs;
  ScratchFolder scratch;
};

TEST_F(ContentInsertSessionTest, ATextClickWithNothingSelectedMakesA200WideBlockBeingEdited) {
  draw(ContentTypes::text(), {300, 400}, {300, 400});
  // Taken before `insertedProps`, which clears the messages.
  const json ensured = sentNamed("/Style.Ensure").at(0);
  const std::vector<json> props = insertedProps();
  ASSERT_EQ(props.size(), 1u);
  // The block starts 4 left of and 4 above the click at (300, 400) and is 200 wide: 296 to 496.
  // Its height is still zero, as it holds no text.
  EXPECT_EQ(props[0]["rect"], json({296, 396, 496, 396}));
  EXPECT_EQ(props[0]["codes"], json::array());
  // The block starts in the style of the text preferences.
  EXPECT_EQ(props[0]["beginningStyle"], 4);
  EXPECT_EQ(props[0]["alignment"], "left");
  EXPECT_EQ(ensured["faceName"], "Helvetica");
  EXPECT_EQ(ensured["fontSize"], 14.0);
  EXPECT_EQ(ensured["fillColor"], 0xFF000000u);

  auto block = std::dynamic_pointer_cast<ContentText>(editor->selectedElement());
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->inserted());
  EXPECT_TRUE(editor->editingElement());
  EXPECT_EQ(paragraphs.last->calls, (std::vector<std::string>{"init", "onStartEdit"}));
}

TEST_F(ContentInsertSessionTest, ATextDragWhileSomethingWasSelectedMakesTheDraggedBlockUnlessTiny) {
  struct Case {
    const char* name;
    ui::Offset to;
    std::optional<json> rect;
  };
  // A drag too small both ways makes nothing, but one long enough side will do: 3 by 10 is kept at
  // its exact size.
  const Case cases[] = {
      {"100 by 50", {200, 150}, json({100, 100, 200, 150})},
      {"3 by 3", {103, 103}, std::nullopt},
      {"3 by 10", {103, 110}, json({100, 100, 103, 110})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With something selected before the press, `draw` turns inserting on a click off, so the 3 by
    // 3 gesture must not fall back to a 200 wide block.
    selectSomething();
    draw(ContentTypes::text(), {100, 100}, c.to);
    const std::vector<json> props = insertedProps();
    if (!c.rect) {
      EXPECT_TRUE(props.empty());
      EXPECT_EQ(editor->selectedElement(), nullptr) << "the press only deselected";
      continue;
    }
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0]["rect"], *c.rect);
    EXPECT_NE(editor->selectedElement(), nullptr);
  }
}

TEST_F(ContentInsertSessionTest, AnImageIsPlacedAtMostHalfThePageAndKeptInsideItsEdges) {
  struct Case {
    const char* name;
    ui::Size pixels;
    ui::Offset centre;
    ui::Rect expected;
  };
  // Half of this page is 300 by 400. The wide picture shrinks by 0.3 to 300 by 150; centred on x =
  // 10 it would start at -140, so it moves to 32. The tall one shrinks to a third, 100 by 400, and
  // is pushed back to end 32 short of the right and bottom edges, at 568 and 768.
  const ui::Size page{600, 800};
  const Case cases[] = {
      {"wide, clicked 10 from the left", {1000, 500}, {10, 400}, ui::Rect::fromLTWH(32, 325, 300, 150)},
      {"tall, near the bottom right", {300, 1200}, {590, 790}, ui::Rect::fromLTWH(468, 368, 100, 400)},
      {"small: its own size", {40, 20}, {300, 400}, ui::Rect::fromLTWH(280, 390, 40, 20)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContentInsertSession::placeImage(c.pixels, c.centre, page), c.expected) << c.name;
}

TEST_F(ContentInsertSessionTest, AnImageToolGestureInsertsTheChosenDecodableFileOnly) {
  const std::string picture = (scratch.path() / "wide.png").string();
  ASSERT_TRUE(ui::Image::filled(1000, 500, ui::Color(0xFF3366AA)).savePng(picture));
  const std::string broken = (scratch.path() / "broken.png").string();
  // The name ends in an allowed type but the bytes are plain text, so the failure comes from
  // decoding and not from the choice of file.
  std::ofstream(broken) << "not a picture";

  host.reply("/OpenPanel.Open", json{{"items", {picture}}});
  draw(ContentTypes::image(), {10, 300}, {10, 300});
  const json panel = host.receivedNamed("/OpenPanel.Open").back();
  EXPECT_EQ(panel["allowedFileTypes"], json({"jpeg", "jpg", "png", "gif", "jp2", "bmp"}));
  std::vector<json> props = insertedProps();
  ASSERT_EQ(props.size(), 1u);
  const ui::Rect page0 = page(0).rect();
  const ui::Rect expected =
      ContentInsertSession::placeImage({1000, 500}, {10, 300}, {page0.width(), page0.height()});
  EXPECT_EQ(props[0], json({{"type", "Image"}, {"filePath", picture}, {"rect", rectToJson(expected)}}));
  // A fixed number beside the computed rectangle: `placeImage` supplies the expectation above, so
  // that comparison alone would not notice a wrong margin.
  EXPECT_EQ(expected.left, 32);
  EXPECT_EQ(stepLabels(), (std::vector<std::string>{"Insert " + ContentTypes::image()->label}));

  // Both cases insert nothing; they differ in the log, where a cancelled panel leaves no report
  // and an unreadable file leaves one.
  struct Nothing {
    const char* name;
    json panelReply;
    std::size_t reports;
  };
  const Nothing nothing[] = {
      {"panel cancelled", json::object(), 0},
      {"undecodable file", json{{"items", {broken}}}, 1},
  };
  for (const Nothing& c : nothing) {
    SCOPED_TRACE(c.name);
    const std::size_t reportsBefore = log.reports().size();
    host.reply("/OpenPanel.Open", c.panelReply);
    // An image still selected from the gesture before would make `draw` turn inserting on a click
    // off, and the case would pass without reaching the panel.
    ui::unawaited(editor->select(nullptr));
    loop.runUntilIdle();
    draw(ContentTypes::image(), {100, 100}, {100, 100});
    EXPECT_TRUE(insertedProps().empty());
    EXPECT_EQ(editor->selectedElement(), nullptr);
    EXPECT_TRUE(stepLabels().empty());
    EXPECT_EQ(log.reports().size() - reportsBefore, c.reports);
  }
}

TEST_F(ContentInsertSessionTest, TheRedactionToolMakesNothing) {
  // A click and a drag are both tried, since the two take different ways through the session.
  draw(ContentTypes::redact(), {100, 100}, {100, 100});
  draw(ContentTypes::redact(), {100, 100}, {300, 300});
  EXPECT_TRUE(insertedProps().empty());
  EXPECT_TRUE(host.receivedNamed("/OpenPanel.Open").empty());
  EXPECT_TRUE(store().elementsNow().empty());
}

TEST_F(ContentInsertSessionTest, ThePlaceholderIsALightGreyBorderedBoxWithTheKindsLabel) {
  editor->contentMode().setActiveType(ContentTypes::text());
  auto session = std::dynamic_pointer_cast<ContentInsertSession>(store().createInsertSession());
  ui::WidgetTester tester{{240, 120}};
  tester.pumpWidget(ui::Stack({.children = {ui::Positioned(
                                   {.left = 20, .top = 20, .width = 200, .height = 80, .child = session->placeholder()})}}));
  // The backdrop is black so that a translucent light fill shows up as a brighter colour.
  ui::Image image = tester.renderImage(ui::Colors::black);
  EXPECT_TRUE(image.savePng(std::string(test_paths::buildDir()) + "/content_placeholder.png"));
  // The box lightens the page under it; its edge is grey; outside is untouched.
  EXPECT_EQ(image.pixelAt(10, 10), ui::Colors::black);
  EXPECT_EQ(image.pixelAt(20, 60), ui::Colors::grey);
  const ui::Color inside = image.pixelAt(30, 30);
  EXPECT_GT(inside.red(), 100);
  EXPECT_EQ(inside.red(), inside.blue());
  // The label is drawn in its middle, and nowhere near the corners.
  int labelPixels = 0;
  // The box spans 20 to 220 by 20 to 100, so its middle is (120, 60). The scan stays around that
  // point and clear of the border, and counts whatever differs from the plain fill.
  for (int x = 40; x < 200; ++x)
    for (int y = 45; y < 75; ++y) labelPixels += image.pixelAt(x, y) != inside;
  EXPECT_GT(labelPixels, 20);
}

}  // namespace
}  // namespace folivra::testing
