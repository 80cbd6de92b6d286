// The document view's content layer: a second click on a text block opens
// it for editing with the caret under the pointer, the paragraph editing
// view over the edited block, and the crop controls over a cropped image.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "controls/crop_box.h"
#include "pdf/src/content/content_image.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/para/para.h"
#include "tests/support/editor_view_fixture.h"
#include "workspace/arena/draggable.h"
#include "workspace/arena/layers/content_layer.h"
#include "workspace/arena/para/para_editing_view.h"

namespace folivra::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Page 0's content: two text blocks and an image; the content mode is on.
// The engine lays text out at 6 pixels a character (Helvetica 12 at zoom 1).
class ContentLayerTest : public EditorViewFixture {
 protected:
  static constexpr std::int64_t kFirst = 51, kSecond = 52, kImage = 61;
  static constexpr ui::Rect kFirstBox = ui::Rect::fromLTRB(100, 100, 300, 145);
  static constexpr ui::Rect kSecondBox = ui::Rect::fromLTRB(100, 300, 300, 345);
  static constexpr ui::Rect kImageBox = ui::Rect::fromLTRB(400, 100, 600, 250);

  // The records and their paragraphs are in place before `SetUp` shows the view, so the first load
  // finds them. A text block needs both, under the same id and with the same box.
  ContentLayerTest() {
    engine.addRecord(1, "CONTENT", {{"id", kFirst}, {"type", "Text"}, {"rect", {100, 100, 300, 145}}});
    engine.addRecord(1, "CONTENT", {{"id", kSecond}, {"type", "Text"}, {"rect", {100, 300, 300, 345}}});
    engine.addRecord(1, "CONTENT", {{"id", kImage}, {"type", "Image"}, {"rect", {400, 100, 600, 250}}});
    paragraphs.addBlock(kFirst, kFirstBox, u"Hello world");
    paragraphs.addBlock(kSecond, kSecondBox, u"Second block");
  }

  // The elements are looked up after the view is shown and the mode entered, because they belong
  // to the editor that `show` makes.
  void SetUp() override {
    show();
    setMode(editor->contentMode());
    first = element<ContentText>(page().contents(), kFirst);
    second = element<ContentText>(page().contents(), kSecond);
    image = element<ContentImage>(page().contents(), kImage);
    settle();
  }

  // A click `chars` characters into the block's first line.
  static ui::Offset into(const ui::Rect& box, int chars) { return box.topLeft() + ui::Offset(chars * 6 + 2, 6); }

  bool editorShown() { return tester->any(ui::find::byType<ParaEditingView>()); }
  bool cropShown() { return tester->any(ui::find::byKey(ui::ValueKey("CropBox"))); }
  // The image is selected first, as the crop works on the selected element.
  void startCrop() {
    select(image);
    image->startCrop();
    settle();
  }

  std::shared_ptr<ContentText> first, second;
  std::shared_ptr<ContentImage> image;
};

TEST_F(ContentLayerTest, TheSecondClickOnTheSameBlockOpensItWithTheCaretUnderThePointer) {
  // The steps are played one by one with the multi-click time between them, so what is tested is
  // the memory of the last clicked block, not a double click.
  enum Step { clickFirst, clickSecond, dragFirst, wait };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool edits;
  };
  const Case cases[] = {
      {"two clicks", {clickFirst, clickFirst}, true},
      {"two clicks a minute apart", {clickFirst, wait, clickFirst}, true},
      {"A, B, A", {clickFirst, clickSecond, clickFirst}, false},
      {"a drag, then a click", {dragFirst, clickFirst}, false},
      {"a drag, then two clicks", {dragFirst, clickFirst, clickFirst}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with the other block armed.
    select(nullptr);
    // Clicking the second block makes it the last one clicked, so the first click on the other
    // block in a case cannot count as its second, whatever the case before left behind.
    tapAt(into(second->viewportRect(), 2));
    advance(Editor::kMultiClickInterval);
    select(nullptr);
    ASSERT_FALSE(editor->editingElement());
    // The last click lands four characters in, the others elsewhere.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const bool last = i + 1 == c.steps.size();
      switch (c.steps[i]) {
        // The last click lands 4 * 6 + 2 = 26 pixels in, which is caret position 4, and earlier
        // ones at 9. A caret placed by the wrong click would therefore show. The box is read anew
        // for each click, so a dragged block is still hit.
        case clickFirst: tapAt(into(first->viewportRect(), last ? 4 : 9)); break;
        case clickSecond: tapAt(into(second->viewportRect(), 2)); break;
        case dragFirst: tester->dragFrom(into(first->viewportRect(), 1), {0, 30}); settle(); break;
        // A minute is far beyond the multi-click time: a block once clicked stays ready for its
        // second click.
        case wait: advance(milliseconds(60'000)); break;
      }
      // Past the multi-click time: each click counts alone.
      advance(Editor::kMultiClickInterval);
    }
    EXPECT_EQ(editor->editingElement(), c.edits);
    EXPECT_EQ(editorShown(), c.edits);
    if (!c.edits) continue;
    EXPECT_EQ(editor->selectedElement(), first);
    // Position 4 comes from the click that opened the editor, not from the one at 9 that selected
    // the block.
    EXPECT_EQ(paragraphOf(*first)->selection(), ui::TextSelection::collapsed(4));
    EXPECT_EQ(tester->getRect(ui::find::byType<ParaEditingView>()), first->viewportRect()) << "over the block";
  }
}

// The first click's load fails, so the block is still unloaded at the second.
TEST_F(ContentLayerTest, AnUnloadedParagraphLoadsBeforeEditingAndAFailedLoadStartsNothing) {
  for (const bool secondLoadFails : {false, true}) {
    SCOPED_TRACE(secondLoadFails ? "fails again" : "loads");
    // The failing round takes the other block, because the first one is loaded by then and would
    // not ask again.
    auto block = secondLoadFails ? second : first;
    select(nullptr);
    // The failure is arranged before the tap, which still selects the block but leaves its
    // paragraph without data.
    paragraphs.failNext("/LoadData");
    tapAt(into(block->viewportRect(), 2));
    ASSERT_EQ(editor->selectedElement(), block);
    ASSERT_FALSE(block->paragraph().inited());
    advance(Editor::kMultiClickInterval);
    if (secondLoadFails) paragraphs.failNext("/LoadData");
    // Dropping the first click's messages leaves just what the second click asks for.
    engine.clearReceived();
    tapAt(into(block->viewportRect(), 3));
    EXPECT_EQ(block->paragraph().inited(), !secondLoadFails);
    EXPECT_EQ(editor->editingElement(), !secondLoadFails);
    EXPECT_EQ(editorShown(), !secondLoadFails);
    std::vector<std::string> asked;
    for (const json& message : engine.received()) {
      const std::string name = message.value("_name", "");
      if (name == "/LoadData" || name == "/StartEdit") asked.push_back(name);
    }
    // The order counts: the data is loaded before the edit starts, and after a failed load no edit
    // is asked for at all.
    const std::vector<std::string> expected =
        secondLoadFails ? std::vector<std::string>{"/LoadData"} : std::vector<std::string>{"/LoadData", "/StartEdit"};
    EXPECT_EQ(asked, expected);
    if (!secondLoadFails) {
      EXPECT_EQ(paragraphOf(*block)->selection(), ui::TextSelection::collapsed(3));
    }
  }
}

// The page's content answers only after the content mode was entered; no
// frame, mode or selection comes in between, so the first click is the
// first thing after the load.
TEST_F(ContentLayerTest, TheFirstClickArmsEvenWhenThePageContentLoadedAfterTheLayerWasBuilt) {
  setMode(editor->noneMode());
  // The widgets go before the editor they were built on.
  tester.reset();
  editor.reset();
  // Replies are held before the new view is shown, so its loads stay open until the test answers
  // them. The messages of the old editor are cleared so that its loads are not answered or
  // counted.
  engine.holdLateReplies("/Load");
  engine.clearReceived();
  show();
  setMode(editor->contentMode());
  // The content's load waits for the page's annotations: both answer now.
  const json records = json::array({{{"id", kFirst}, {"type", "Text"}, {"rect", {100, 100, 300, 145}}}});
  int answered = 0;
  for (const json& request : engine.receivedNamed("/Load")) {
    // Just the page with id 1 is answered by hand; its two loads are told apart by their handler,
    // and each reply goes to its request's own id.
    if (request["pageId"] != 1) continue;
    const bool content = request["_handler"] == "CONTENT";
    engine.sendLateReply("/Load", request["_id"].get<std::int64_t>(), {{"data", content ? records : json::array()}});
    ++answered;
  }
  ASSERT_EQ(answered, 2) << "the page's annotations and content were asked for";
  engine.serveElementStores();
  settle();
  ASSERT_TRUE(page().contents().isLoaded());
  // Looked up afresh, since `first` still points to the element of the editor that was dropped.
  auto block = element<ContentText>(page().contents(), kFirst);
  tapAt(into(block->viewportRect(), 1));
  ASSERT_EQ(editor->selectedElement(), block);
  advance(Editor::kMultiClickInterval);
  tapAt(into(block->viewportRect(), 4));
  EXPECT_TRUE(editor->editingElement());
  EXPECT_TRUE(editorShown());
}

TEST_F(ContentLayerTest, LeavingTheContentModeRemovesTheEditingViewAndTheCropControls) {
  for (const bool crop : {false, true}) {
    SCOPED_TRACE(crop ? "cropping" : "editing text");
    // The round before ended outside the content mode, so it is entered again here.
    setMode(editor->contentMode());
    if (crop) {
      startCrop();
    } else {
      tapAt(into(first->viewportRect(), 1));
      advance(Editor::kMultiClickInterval);
      tapAt(into(first->viewportRect(), 1));
    }
    // A crop counts as editing the element too, so this holds in both rounds, while just one of
    // the two views is shown.
    ASSERT_TRUE(editor->editingElement());
    EXPECT_EQ(editorShown(), !crop);
    EXPECT_EQ(cropShown(), crop);
    setMode(editor->noneMode());
    EXPECT_FALSE(editorShown());
    EXPECT_FALSE(cropShown());
    EXPECT_FALSE(tester->any(ui::find::byType<DraggableAreaWidget>()));
  }
}

TEST_F(ContentLayerTest, TheHiddenCropHandlesTakePressesAndShowTheirCursorsOverTheCropBox) {
  startCrop();
  // This reference belongs to the widget as built now. After the drag below the box is looked up
  // again, because a rebuild replaces the widget.
  const CropBox& box = tester->widget<CropBox>(ui::find::byType<CropBox>());
  // The box reaches one pixel beyond the image on every side: 399 to 601 by 99 to 251. Before any
  // drag the crop is the whole image, so both rectangles agree.
  EXPECT_EQ(box.args.outerRect, kImageBox.inflate(1));
  EXPECT_EQ(box.args.cropRect, kImageBox.inflate(1));
  EXPECT_EQ(box.args.lineWidth, 4);
  EXPECT_EQ(tester->getRect(ui::find::byKey(ui::ValueKey("CropBox"))), kImageBox.inflate(1));

  for (const std::shared_ptr<DraggableArea>& handle : image->cropHandles()) {
    SCOPED_TRACE(handle->name());
    const ui::Key key = ui::ValueKey("CropDraggableHandle-" + handle->name());
    ASSERT_TRUE(tester->any(ui::find::byKey(key)));
    EXPECT_EQ(tester->getRect(ui::find::byKey(key)), handle->screenRect());
    // The widget is found by the very area it carries, so the flag read is that of this handle and
    // not of a neighbour.
    EXPECT_TRUE(tester->widget<DraggableAreaWidget>(ui::find::byWidgetPredicate([&](const ui::Widget& widget) {
                                                      const auto* area = dynamic_cast<const DraggableAreaWidget*>(&widget);
                                                      return area && area->args.area == handle;
                                                    })).args.hidden);
    // Areas that are not handles must be present and hidden like the rest, but their cursor is not
    // checked.
    if (!handle->isHandle()) continue;
    tester->hoverAt(handle->screenRect().center());
    settle();
    EXPECT_EQ(editor->cursor(), handle->cursor());
  }

  // A press on a corner crops; the box follows.
  tester->dragFrom(kImageBox.bottomRight(), {-50, -20});
  settle();
  EXPECT_EQ(image->croppingRect(), ui::Rect::fromLTRB(400, 100, 550, 230));
  EXPECT_EQ(tester->widget<CropBox>(ui::find::byType<CropBox>()).args.cropRect,
            ui::Rect::fromLTRB(400, 100, 550, 230).inflate(1));
  EXPECT_TRUE(editor->editingElement()) << "the crop goes on";
}

TEST_F(ContentLayerTest, PicturesOfAnImageInCropMode) {
  startCrop();
  tester->dragFrom(kImageBox.bottomRight(), {-50, -20});
  settle();
  for (const bool dark : {false, true}) {
    const std::string theme = dark ? "dark" : "light";
    // Showing the view again with another theme must keep the crop under way, or the second
    // picture would have no veil to compare.
    show(dark ? MyThemeManager::dark() : MyThemeManager::light());
    const ui::Image picture = tester->renderImage();
    EXPECT_TRUE(picture.savePng(::testing::TempDir() + "editor-view-crop-" + theme + ".png"));
    // After the drag the crop ends at (550, 230), so (580, 240) lies in the part cut away and
    // (500, 150) in the part kept.
    EXPECT_NE(picture.pixelAt(580, 240), picture.pixelAt(500, 150)) << theme << ": the part cut away is veiled";
  }
}

}  // namespace
}  // namespace folivra::testing
