// The page content's text blocks and images: what they hand their
// paragraph model, how they are dragged, cropped, rotated, exported.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/path_util.h"
#include "base/src/undo_manager.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/drag_session.h"
#include "pdf/src/editor.h"
#include "tests/support/fake_content_paragraph.h"
#include "tests/support/framed_element_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"

namespace folivra::testing {
namespace {

using Type = ui::PointerEventType;
using nlohmann::json;

// Page 0 lies at the window's origin at zoom 1: window points are page points.
class ContentElementsTest : public FramedElementFixture {
 protected:
  // Undo steps are gathered on a nested stack, which stepLabels() ends in order to read them, so
  // one has to be open before a test does anything.
  ContentElementsTest() { undoManager->startNestedUndoStack(); }

  // The element of a record the page's content holds from the start.
  template <class T>
  std::shared_ptr<T> loadedElement(json record) {
    // Element 1 on the engine's page 1 is what page(0) loads here, and later checks expect both
    // ids in requests. What loading sent is cleared, so a test sees only messages it caused
    // itself.
    record["id"] = 1;
    engine.addRecord(1, "CONTENT", std::move(record));
    loaded(page(0).contents());
    clearSent();
    auto element = std::dynamic_pointer_cast<T>(page(0).contents().elementsNow().at(0));
    EXPECT_NE(element, nullptr);
    return element;
  }

  // Selecting runs asynchronously, so the loop is run until it has settled. A null element clears
  // the selection.
  void select(std::shared_ptr<PDFElement> element) {
    ui::unawaited(editor->select(std::move(element)));
    loop.runUntilIdle();
  }

  // One press, moves and release on the session.
  void drag(DragSession& session, const std::vector<ui::Offset>& points) {
    // There must be at least one point. A single one gives a press and a release in the same
    // place, which is a tap; with more, each later point is a move and the release repeats the
    // last.
    session.handlePointerEvent(pointer(Type::down, points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) session.handlePointerEvent(pointer(Type::move, points[i]));
    session.handlePointerEvent(pointer(Type::up, points.back()));
    loop.runUntilIdle();
  }

  std::vector<std::string> stepLabels() {
    std::vector<std::string> labels;
    // Reading the steps consumes them: ending the nested stack hands them over, and a new one is
    // opened so that later steps are gathered again.
    for (const UndoAction& step : undoManager->endNestedUndoStack()) labels.push_back(step.label());
    undoManager->startNestedUndoStack();
    return labels;
  }

  // The props of every "/Update" sent since the last call.
  std::vector<json> updates() {
    std::vector<json> props;
    for (const json& message : sentNamed("/Update")) props.push_back(message["props"]);
    // This drops every sent message, not just the updates, so a test interested in others has to
    // read them before calling this.
    clearSent();
    return props;
  }
};

// --- Text blocks over a fake paragraph model ---

class ContentTextTest : public ContentElementsTest {
 protected:
  std::shared_ptr<ContentText> block() {
    return loadedElement<ContentText>({{"type", "Text"}, {"rect", {100, 100, 300, 140}}});
  }
  // As a member it exists before block() loads the element; the tests then reach that element's
  // fake paragraph through `last`.
  FakeContentParagraphs paragraphs;
};

TEST_F(ContentTextTest, TheElementHandsItsLifeEventsToItsParagraph) {
  auto text = block();
  FakeContentParagraph& paragraph = *paragraphs.last;
  int heard = 0;
  text->addListener([&] { ++heard; });
  paragraph.change();
  EXPECT_EQ(heard, 1) << "the paragraph's changes are the element's";

  select(text);
  editor->startEditSelectedElement();
  ui::unawaited(text->updateAndCommit(json{{"color", 0xFF0000FFu}}));
  loop.runUntilIdle();
  ui::unawaited(editor->endEditSelectedElement());
  loop.runUntilIdle();
  // "init" comes from loading the element. "handleReply" falls between the start and the end of
  // editing because the loop was run after the commit and before endEditSelectedElement().
  EXPECT_EQ(paragraph.calls, (std::vector<std::string>{"init", "onStartEdit", "handleReply", "onEndEdit"}));
  EXPECT_EQ(paragraph.replies.at(0), json({{"props", {{"color", 0xFF0000FFu}}}}));

  // A text block emptied by editing is not hit, and so not selected by a click.
  select(nullptr);
  // The point lies inside the box, 100 to 300 across and 100 to 140 down, in both checks, so only
  // isDisabled can change the result.
  EXPECT_EQ(page(0).contents().getElementAtPointNow({150, 120}), text);
  paragraph.isDisabled = true;
  EXPECT_EQ(page(0).contents().getElementAtPointNow({150, 120}), nullptr);

  EXPECT_EQ(text->debugText(), "[Para][1][-][D][0] [100.0,100.0,300.0,140.0]");
}

TEST_F(ContentTextTest, CopyLoadsTheParagraphFirstThenYieldsItsText) {
  auto text = block();
  FakeContentParagraph& paragraph = *paragraphs.last;
  paragraph.text = u"h\u00e9llo";
  ui::Future<std::optional<std::string>> copied = text->copy();
  loop.runUntilIdle();
  EXPECT_FALSE(copied.isCompleted()) << "waits for the load";
  EXPECT_EQ(paragraph.calls, (std::vector<std::string>{"init"}));
  // The load is completed by hand, so the copy can be seen pending before it and finished after
  // it.
  paragraph.load.complete();
  loop.runUntilIdle();
  ASSERT_TRUE(copied.isCompleted());
  // The paragraph holds UTF-16 and the copy yields UTF-8, so U+00E9 becomes the two bytes C3 A9.
  EXPECT_EQ(copied.value(), "h\xC3\xA9llo");
}

TEST_F(ContentTextTest, TheBodyIsPadded12AndItsTapGoesToTheHandlerSetLater) {
  auto text = block();
  select(text);
  std::shared_ptr<DraggableArea> body = text->draggableBody();
  ASSERT_NE(body, nullptr);
  // The block's box widened by 12 on each side: 100 - 12 = 88 at the left and top, 300 + 12 = 312
  // and 140 + 12 = 152 at the right and bottom.
  EXPECT_EQ(body->rect(), ui::Rect::fromLTRB(88, 88, 312, 152));
  std::vector<ui::Offset> taps;
  text->setTapHandler([&](ui::Offset at) { taps.push_back(at); });
  auto session = text->createDragSession(body);
  drag(*session, {{150, 120}});
  EXPECT_EQ(taps, (std::vector<ui::Offset>{{150, 120}}));
}

// --- Text blocks over the paragraph model ---

TEST_F(ContentElementsTest, DraggingATextBlocksBodyIsAResizeOfItsBoxWithoutAMoveStep) {
  auto text = loadedElement<ContentText>({{"type", "Text"}, {"rect", {100, 100, 300, 140}}});
  engine.replyLater("/StartResize", json{{"_success", true}});
  // The engine's final answer carries the box the drag should end with and says that it generated
  // an undo step. That goes with the one "Para/EndResize" label expected below: a move step beside
  // it would make a single drag take two undos.
  engine.replyLater("/EndResize",
                    json{{"_success", true}, {"generatedNewUndo", true}, {"data", {{"props", {{"rect", {150, 100, 350, 140}}}}}}});
  select(text);
  clearSent();
  auto session = text->createDragSession(text->draggableBody());
  // Each of the two moves sends one "/Update". Distances count from the press at 150, so the last
  // point, 200, shifts the box by 50, from 100..300 to 150..350, with its size unchanged.
  drag(*session, {{150, 120}, {180, 120}, {200, 120}});

  std::vector<std::string> names;
  for (const json& message : sent())
    if (message["_name"] == "/StartResize" || message["_name"] == "/Update" || message["_name"] == "/EndResize")
      names.push_back(message["_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"/StartResize", "/Update", "/Update", "/EndResize"}));
  EXPECT_EQ(sentNamed("/Update").back()["props"]["rect"], json({150, 100, 350, 140}));
  EXPECT_EQ(stepLabels(), (std::vector<std::string>{"Para/EndResize"}));
  EXPECT_EQ(text->rect(), ui::Rect::fromLTRB(150, 100, 350, 140));
}

// --- Images ---

class ContentImageTest : public ContentElementsTest {
 protected:
  std::shared_ptr<ContentImage> image() {
    return loadedElement<ContentImage>({{"type", "Image"}, {"rect", {0, 0, 200, 100}}});
  }
  // The crop of the area of `name`, dragged from its corner by `by`.
  void dragCropHandle(ContentImage& image, const std::string& name, ui::Offset from, ui::Offset by) {
    std::shared_ptr<DraggableArea> handle;
    for (const auto& area : image.cropHandles())
      if (area->name() == name) handle = area;
    // A name without an area stops the helper here, since the drag session below needs a real
    // handle.
    ASSERT_NE(handle, nullptr);
    drag(*image.createCropDragSession(handle), {from, from + by});
  }
};

TEST_F(ContentImageTest, ACropShrinksWithinTheRegionAndIsCommittedOnlyWhenSubmitted) {
  auto picture = image();
  EXPECT_EQ(picture->clipboardFormat(), "image/*");
  select(picture);
  picture->startCrop();
  EXPECT_TRUE(editor->editingElement());
  EXPECT_FALSE(picture->draggableAreasEnabled()) << "the crop handles take over";
  EXPECT_EQ(picture->croppingRect(), ui::Rect::fromLTRB(0, 0, 200, 100));
  std::vector<std::string> names;
  for (const auto& area : picture->cropHandles()) names.push_back(area->name());
  EXPECT_EQ(names, (std::vector<std::string>{"none", "topLeft", "topRight", "bottomLeft", "bottomRight"}));
  // Kept only to compare identity after the drag. back() is the bottom right handle, by the order
  // of names just checked.
  const DraggableArea* corner = picture->cropHandles().back().get();

  // The dragged corner moves by the offset: 200 - 50 = 150 and 100 - 20 = 80.
  dragCropHandle(*picture, "bottomRight", {200, 100}, {-50, -20});
  EXPECT_EQ(picture->croppingRect(), ui::Rect::fromLTRB(0, 0, 150, 80));
  EXPECT_EQ(picture->cropHandles().back().get(), corner) << "an area keeps its identity";
  EXPECT_TRUE(updates().empty()) << "nothing is sent while cropping";

  ui::unawaited(picture->submitCrop());
  loop.runUntilIdle();
  EXPECT_EQ(updates(), (std::vector<json>{{{"cropRegion", {0, 0, 150, 80}}}}));
  // After a submit, rect() is the visible part only; the whole image stays in props()["rect"],
  // which is still 200 by 100 at the end of this test.
  EXPECT_EQ(picture->rect(), ui::Rect::fromLTRB(0, 0, 150, 80));
  EXPECT_FALSE(editor->editingElement());
  EXPECT_TRUE(picture->draggableAreasEnabled());

  // A second crop cannot grow past the region, and a cancel leaves it.
  picture->startCrop();
  // The limit is the region submitted before, not the whole image: 150 + 100 would pass its right
  // edge at 150, so the rectangle stays as it was.
  dragCropHandle(*picture, "bottomRight", {150, 80}, {100, 100});
  EXPECT_EQ(picture->croppingRect(), ui::Rect::fromLTRB(0, 0, 150, 80));
  dragCropHandle(*picture, "topLeft", {0, 0}, {10, 10});
  EXPECT_EQ(picture->croppingRect(), ui::Rect::fromLTRB(10, 10, 150, 80));
  // Cancelling discards the pending rectangle that starts at 10, 10; the submitted region stays,
  // and the engine is told nothing.
  picture->cancelCrop();
  loop.runUntilIdle();
  EXPECT_FALSE(editor->editingElement());
  EXPECT_EQ(picture->cropRegion(), ui::Rect::fromLTRB(0, 0, 150, 80));
  EXPECT_EQ(picture->props()["rect"], json({0, 0, 200, 100}));
  EXPECT_TRUE(updates().empty());
}

TEST_F(ContentImageTest, ACropNeverLeavesNothingVisible) {
  struct Case {
    const char* area;
    ui::Offset from;
    ui::Offset by;
  };
  // Each row starts from a crop of 0, 0, 150, 80 and must leave it unchanged. Moving the top left
  // corner by 250, 150 would pass the edges at 150 and 80, and moving the bottom right one by -200
  // would put the right edge at -50, left of the left edge.
  const Case cases[] = {
      {"none", {100, 50}, {30, 10}},             // the body neither moves nor resizes
      {"topLeft", {0, 0}, {250, 150}},           // past the opposite corner
      {"bottomRight", {200, 100}, {-200, -40}},  // to no width
  };
  for (const Case& c : cases) {
    auto picture = image();
    select(picture);
    picture->startCrop();
    dragCropHandle(*picture, "bottomRight", {200, 100}, {-50, -20});
    dragCropHandle(*picture, c.area, c.from, c.by);
    EXPECT_EQ(picture->croppingRect(), ui::Rect::fromLTRB(0, 0, 150, 80)) << c.area;
    // Ends the crop, and with it the editing state, before the next row selects and crops a
    // picture of its own.
    picture->cancelCrop();
    loop.runUntilIdle();
  }
}

TEST_F(ContentImageTest, MovingOrResizingACroppedImageMapsItsWholeRectangleAlong) {
  struct Step {
    ui::Rect visible;
    json expectedRect;  // the engine's, of the whole image
  };
  struct Case {
    const char* name;
    std::vector<Step> beforeCrop;
    ui::Rect crop;
    std::vector<Step> steps;
  };
  // The whole image follows the visible part by scale and offset. In the first row 150 by 80
  // becomes 300 by 160, so 200 by 100 doubles to 400 by 200. In the sliver the horizontal scale
  // stays 1, which gives a left edge of 110 - 100 = 10 and a right edge of 210, while its height
  // going from 50 to 100 doubles the image's 100 to 200. Dividing by a width of 0.0005 would
  // instead blow the image up enormously.
  const Case cases[] = {
      {"moved, then twice the size",
       {},
       ui::Rect::fromLTRB(0, 0, 150, 80),
       {{ui::Rect::fromLTRB(10, 10, 160, 90), json({10, 10, 210, 110})},
        {ui::Rect::fromLTRB(0, 0, 300, 160), json({0, 0, 400, 200})}}},
      // Moves before the first crop carry the whole rectangle with them.
      {"moved before the crop",
       {{ui::Rect::fromLTRB(50, 0, 250, 100), json({50, 0, 250, 100})}},
       ui::Rect::fromLTRB(50, 0, 200, 80),
       {{ui::Rect::fromLTRB(60, 0, 210, 80), json({60, 0, 260, 100})}}},
      // A region thinner than 0.001 keeps the horizontal scale.
      {"a sliver",
       {},
       ui::Rect::fromLTRB(100, 0, 100.0005, 50),
       {{ui::Rect::fromLTRB(110, 0, 130, 100), json({10, 0, 210, 200})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly on the page's contents instead of being loaded, so each row starts with an
    // uncropped image of 200 by 100 and nothing left over from the row before.
    auto picture = std::make_shared<ContentImage>(page(0).contents(), json{{"id", 1}, {"rect", {0, 0, 200, 100}}});
    for (const Step& step : c.beforeCrop) {
      ui::unawaited(picture->setRect(step.visible));
      // Nothing is cropped yet, so the visible rectangle and the whole one are the same.
      EXPECT_EQ(picture->props()["rect"], step.expectedRect);
    }
    picture->startCrop();
    // Sets the region without dragging a handle, which lets the sliver have its exact width.
    picture->setCroppingRect(c.crop);
    ui::unawaited(picture->submitCrop());
    loop.runUntilIdle();
    for (const Step& step : c.steps) {
      ui::unawaited(picture->setRect(step.visible));
      EXPECT_EQ(picture->props()["rect"], step.expectedRect);
      EXPECT_EQ(picture->rect(), step.visible);
      // The crop region is kept in page coordinates and so travels with the visible rectangle; a
      // region left behind would make the next step scale from the wrong size.
      EXPECT_EQ(picture->cropRegion(), step.visible);
    }
  }
}

TEST_F(ContentImageTest, RotationsAddUpAndAReplacementNamesTheFileEachAsAnUndoStep) {
  // A replacement first keeps the picture it replaces in a temporary file.
  ScratchFolder scratch;
  // Points the temporary folder into the scratch folder, which lets the kept picture be recognised
  // by its path. Declared after the scratch folder, it is undone before that folder goes.
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  // The fake engine really writes the file, because an export without one counts as failed and
  // there would be no kept picture to put back.
  engine.replyLater("/Export", [](const json& request) {
    std::ofstream(request["filePath"].get<std::string>()) << "png";
    return json{{"_success", true}};
  });
  auto picture = image();
  for (int degrees : {90, 90, -90}) ui::unawaited(picture->rotate(degrees));
  ui::unawaited(picture->replace("/pics/other.jpg"));
  loop.runUntilIdle();
  // The engine is sent the resulting angle, not the turn: 90, 90 + 90 = 180, then 180 - 90 = 90.
  // Reading the updates also clears them, so those gathered after the undos are theirs alone.
  EXPECT_EQ(updates(), (std::vector<json>{{{"degrees", 90}}, {{"degrees", 180}}, {{"degrees", 90}},
                                          {{"filePath", "/pics/other.jpg"}}}));
  EXPECT_EQ(picture->rotation(), 90);

  // Undone newest first: the kept picture comes back, then each turn goes back.
  for (int step = 0; step < 4; ++step) {
    ui::unawaited(undoManager->undo());
    loop.runUntilIdle();
  }
  const std::vector<json> undone = updates();
  ASSERT_EQ(undone.size(), 4u);
  const std::string kept = undone[0].value("filePath", "");
  EXPECT_TRUE(kept.starts_with(scratch.path().string())) << undone[0];
  // Each undo sends the angle from before its turn, so the three turns go back through 180 and 90
  // to 0.
  EXPECT_EQ(std::vector<json>(undone.begin() + 1, undone.end()),
            (std::vector<json>{{{"degrees", 180}}, {{"degrees", 90}}, {{"degrees", 0}}}));
  EXPECT_EQ(picture->rotation(), 0);

  // A kept picture goes with its step: once the undo has put it back, and,
  // for the one the redo step keeps, once the history is dropped (as a
  // closed tab drops it). The run's temporary folder is left empty.
  EXPECT_FALSE(std::filesystem::exists(kept));
  undoManager->reset();
  EXPECT_EQ(filesUnderTemporaryFolder(), std::set<std::filesystem::path>{});
}

TEST_F(ContentImageTest, ATurnTellsWhatDrawsTheSelectionOfTheNewBox) {
  auto picture = image();
  select(picture);
  const int selectionBefore = editor->selectionCounter().value();
  ui::unawaited(picture->rotate(-90));
  loop.runUntilIdle();
  // Only a rise is required; how often the counter moves during one turn is left open.
  EXPECT_GT(editor->selectionCounter().value(), selectionBefore);
}

TEST_F(ContentImageTest, AnExportCountsOnlyWhenTheEngineWroteTheFileAndACopyNamesNoMissingFile) {
  ScratchFolder scratch;
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  auto picture = image();
  struct Case {
    const char* name;
    json reply;
    bool writes;
    bool expected;
  };
  const Case cases[] = {
      {"written", json{{"_success", true}}, true, true},
      {"success without a file", json{{"_success", true}}, false, false},
      {"failure with a file", json{{"_success", false}, {"_error", "disk full"}}, true, false},
  };
  // The reply function captures this pointer by reference, so one installed reply serves all rows.
  // It has to be set before a row starts its export.
  const Case* current = nullptr;
  engine.replyLater("/Export", [&current](const json& request) {
    if (current->writes) std::ofstream(request["filePath"].get<std::string>()) << "png";
    return current->reply;
  });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    // Each row has its own file name; a file written by an earlier row could otherwise pass for
    // this row's and hide a missing one.
    const std::string target = (scratch.path() / ("out" + std::to_string(n++) + ".png")).string();
    ui::Future<bool> exported = picture->exportTo(target);
    // The copy exports too, into a file of its own in the temporary folder. That makes two
    // "/Export" requests, the first being the one for the target.
    ui::Future<std::optional<std::string>> copied = picture->copy();
    loop.runUntilIdle();
    EXPECT_EQ(exported.value(), c.expected);
    ASSERT_TRUE(copied.isCompleted());
    EXPECT_EQ(copied.value().has_value(), c.expected);
    if (copied.value()) {
      EXPECT_TRUE(std::filesystem::exists(*copied.value()));
      EXPECT_EQ(std::filesystem::path(*copied.value()).parent_path(), temporaryFolder());
    }
    const std::vector<json> requests = sentNamed("/Export");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["filePath"], target);
    EXPECT_EQ(requests[0]["id"], 1);
    EXPECT_EQ(requests[0]["pageId"], 1);
    EXPECT_EQ(requests[0]["saveAsBMP"], false);
    EXPECT_EQ(requests[0]["_handler"], "CONTENT");
    EXPECT_EQ(requests[0]["_activeType"], "Image");
    // A copy leaves nothing in the temporary folder but its image, and a
    // failed one nothing at all.
    using Files = std::set<std::filesystem::path>;
    EXPECT_EQ(filesInTemporaryFolder(), copied.value() ? Files{*copied.value()} : Files{});
    // The copied file would remain otherwise, and the next row's check of the folder's contents
    // would find it.
    if (copied.value()) std::filesystem::remove(*copied.value());
    clearSent();
  }
}

// A copied image reaches the clipboard as its file's bytes; the file, the
// image in the clear (a protected document's too), goes once the host holds
// them.
TEST_F(ContentImageTest, ACopiedImagesFileGoesOnceTheClipboardHoldsItsBytes) {
  ScratchFolder scratch;
  TemporaryFolderScope temporaryFolderScope{scratch.path()};
  auto picture = image();
  select(picture);
  engine.replyLater("/Export", [](const json& request) {
    std::ofstream(request["filePath"].get<std::string>(), std::ios::binary) << "image bytes";
    return json{{"_success", true}};
  });
  std::string named;
  std::optional<std::string> held;
  // Acts as the host at the moment of the write and opens the file the request names. If the file
  // were already gone, `held` would stay empty and the comparison below would fail.
  host.reply("/Clipboard.Write", [&](const json& request) {
    named = request["data"].at(0).value("url", "");
    std::ifstream in(named, std::ios::binary);
    if (in) held = std::string(std::istreambuf_iterator<char>(in), {});
    return json::object();
  });
  ui::Future<void> copying = editor->copy();
  // The limit goes by the real clock, not the loop's virtual one. The loop is turned again and
  // again, with a yield, so that work on other threads can finish; after 60 seconds the wait gives
  // up and the assertion after it fails.
  const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!copying.isCompleted() && std::chrono::steady_clock::now() < hang) {
    loop.runUntilIdle();
    std::this_thread::yield();
  }
  ASSERT_TRUE(copying.isCompleted());
  EXPECT_EQ(held, "image bytes");
  EXPECT_EQ(std::filesystem::path(named).parent_path(), temporaryFolder());
  // Checked with no further turn of the loop: the file must be gone by the time the copy's future
  // completes.
  EXPECT_TRUE(filesInTemporaryFolder().empty());
}

TEST_F(ContentImageTest, AnAlphaChannelIsThereOnlyWhenTheEngineSaysTrue) {
  auto picture = image();
  // Only the boolean true counts. A string such as "yes" and a missing key both give false and do
  // not raise a type error.
  const std::pair<json, bool> cases[] = {
      {json{{"alpha", true}}, true}, {json{{"alpha", false}}, false}, {json{{"alpha", "yes"}}, false}, {json::object(), false}};
  for (const auto& [reply, expected] : cases) {
    engine.replyLater("/HasAlphaChannel", reply);
    ui::Future<bool> alpha = picture->hasAphlaChannel();
    loop.runUntilIdle();
    EXPECT_EQ(alpha.value(), expected) << reply.dump();
  }
  const json request = sentNamed("/HasAlphaChannel").at(0);
  EXPECT_EQ(request["id"], 1);
  EXPECT_EQ(request["pageId"], 1);
}

}  // namespace
}  // namespace folivra::testing
