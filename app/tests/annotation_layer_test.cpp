// The document view's annotation layer: the free texts of the visible pages
// as live fields, the dotted frames of a selected text markup, and what it
// shows while the document or a page's annotations load.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/dash_painter.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "tests/support/editor_view_fixture.h"
#include "ui/rendering/editable.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/layers/annotation_layer.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// Page 0 holds two free texts and a highlight over three lines; page 1,
// out of view, a third free text.
class AnnotationLayerTest : public EditorViewFixture {
 protected:
  static constexpr std::int64_t kHello = 31, kSecond = 32, kHighlight = 41, kFar = 33;
  static constexpr ui::Rect kHelloBox = ui::Rect::fromLTRB(100, 100, 250, 120);
  static constexpr ui::Rect kLines[] = {ui::Rect::fromLTRB(100, 200, 400, 215), ui::Rect::fromLTRB(100, 222, 400, 237),
                                        ui::Rect::fromLTRB(100, 244, 250, 259)};

  AnnotationLayerTest() {
    engine.addRecord(1, "ANNOTATION", freeText(kHello, kHelloBox, "Hello"));
    engine.addRecord(1, "ANNOTATION", freeText(kSecond, ui::Rect::fromLTRB(100, 400, 300, 420), "Second"));
    json rects = json::array();
    for (const ui::Rect& line : kLines) rects.push_back({line.left, line.top, line.right, line.bottom});
    engine.addRecord(1, "ANNOTATION",
                     {{"id", kHighlight}, {"type", "Highlight"}, {"rect", {100, 200, 400, 259}}, {"@rects", rects},
                      {"C", 0xFFFFEB3Bu}});
    engine.addRecord(2, "ANNOTATION", freeText(kFar, kHelloBox, "Far"));
  }

  static json freeText(std::int64_t id, const ui::Rect& box, const std::string& text) {
    return {{"id", id},
            {"type", "FreeText"},
            {"rect", {box.left, box.top, box.right, box.bottom}},
            {"Contents", text},
            {"DS", "font-family: Helvetica; font-size: 14pt; color: #ff1976d2"}};
  }

  std::shared_ptr<PDFElement> annotation(std::int64_t id) { return element(page().annotations(), id); }

  int fields() { return tester->count(freeTextFields()); }
  // The dotted frames of a selected markup, in window coordinates.
  std::vector<ui::Rect> frames() {
    std::vector<ui::Rect> rects;
    for (ui::Element* found : tester->elements(ui::find::byWidgetPredicate([](const ui::Widget& widget) {
           const auto* paint = dynamic_cast<const ui::CustomPaint*>(&widget);
           const auto* dashes = paint ? dynamic_cast<const DashPainter*>(paint->args.painter.get()) : nullptr;
           return dashes && dashes->args.color == ui::Color(0xFF448AFF);
         })))
      if (auto* box = dynamic_cast<ui::RenderBox*>(found->findRenderObject())) rects.push_back(box->boundsInAncestor());
    return rects;
  }
  bool fieldTakesPointerAt(ui::Offset at) {
    const ui::HitTestResult result = tester->hitTestAt(at);
    for (const ui::HitTestEntry& entry : result.path())
      if (dynamic_cast<ui::RenderEditable*>(entry.target)) return true;
    return false;
  }
};

TEST_F(AnnotationLayerTest, FieldsAndFramesShowInTheViewingAndAnnotationModesOnly) {
  show();
  struct Case {
    const char* name;
    Mode& mode;
    int fields;
    std::size_t frames;
  };
  const Case cases[] = {
      {"viewing", editor->noneMode(), 2, 3},
      {"annotating", editor->annotationMode(), 2, 3},
      {"content", editor->contentMode(), 0, 0},
      {"viewing again", editor->noneMode(), 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(c.mode);
    select(annotation(kHighlight));
    EXPECT_EQ(fields(), c.fields);
    const std::vector<ui::Rect> drawn = frames();
    ASSERT_EQ(drawn.size(), c.frames);
    for (std::size_t i = 0; i < drawn.size(); ++i) EXPECT_EQ(drawn[i], kLines[i].inflate(2)) << i;
  }

  // The field stands on its box, 8 wider; its height is its own.
  const ui::Rect field = tester->getRect(ui::find::byWidgetPredicate([this](const ui::Widget& widget) {
    const auto* text = dynamic_cast<const ui::TextField*>(&widget);
    return text && text->args.controller == std::dynamic_pointer_cast<AnnotationText>(annotation(kHello))->sharedController();
  }));
  EXPECT_EQ(field.topLeft(), kHelloBox.topLeft());
  EXPECT_EQ(field.width(), kHelloBox.width() + 8);
  EXPECT_GT(field.height(), 10);

  // Other selections draw no frame; scrolling moves the fields along.
  select(annotation(kHello));
  EXPECT_TRUE(frames().empty());
  frame(1, 0, 50);
  settle();
  EXPECT_EQ(tester->elements(freeTextFields()).size(), 2u);
  EXPECT_EQ(std::dynamic_pointer_cast<AnnotationText>(annotation(kHello))->textFieldContainerRect().topLeft(),
            kHelloBox.topLeft() - ui::Offset(0, 50));
}

TEST_F(AnnotationLayerTest, AnUnselectedFreeTextLetsTheClickThroughToTheRootLayerWhichSelectsIt) {
  show();
  auto hello = annotation(kHello);
  ASSERT_EQ(fields(), 2);
  const ui::Offset inside = kHelloBox.center();
  EXPECT_FALSE(fieldTakesPointerAt(inside));
  tapAt(inside);
  EXPECT_EQ(editor->selectedElement(), hello);
  EXPECT_TRUE(fieldTakesPointerAt(inside)) << "selected, its field takes the clicks";
  EXPECT_FALSE(fieldTakesPointerAt(ui::Rect::fromLTRB(100, 400, 300, 420).center())) << "the other stays open";
}

// The engine answers page 0's annotation load late; meanwhile the layer
// shows nothing of the page and waits for the store.
TEST_F(AnnotationLayerTest, APageWhoseAnnotationsLoadLateShowsItsFreeTextsWhenItsStoreReports) {
  for (const bool layerGoes : {false, true}) {
    SCOPED_TRACE(layerGoes ? "the layer goes first" : "the layer stays");
    tester.reset();
    editor.reset();
    engine.holdLateReplies("/Load");
    show();
    EXPECT_EQ(fields(), 0);
    json load;
    for (const json& request : engine.receivedNamed("/Load"))
      if (request["_handler"] == "ANNOTATION" && request["pageId"] == 1) load = request;
    ASSERT_FALSE(load.is_null()) << "the page's annotations were asked for";
    if (layerGoes) tester->pumpWidget(ui::SizedBox::shrink());
    json records = json::array({freeText(kHello, kHelloBox, "Hello")});
    engine.sendLateReply("/Load", load["_id"].get<std::int64_t>(), {{"data", records}});
    runLoops();
    tester->pump();
    EXPECT_TRUE(page().annotations().isLoaded());
    EXPECT_EQ(fields(), layerGoes ? 0 : 1) << "no frame, mode or selection came in between";
    engine.serveElementStores();
  }
}

TEST_F(AnnotationLayerTest, NothingIsShownWhileTheDocumentLoadsNorAfterItFailed) {
  openEditor();
  tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  tester->pumpWidget(ui::Theme({.data = MyThemeManager::light(),
                                .child = DocumentScrollViewAnnotationLayer({.editor = editor.get()})}));
  EXPECT_TRUE(editor->loading());
  EXPECT_EQ(fields(), 0);
  deliver(dimensions({}));
  tester->pump();
  EXPECT_TRUE(editor->failed());
  EXPECT_EQ(fields(), 0);
}

// A free text made bold is stored under the bold face's own name. Opened
// again with nothing else asking for the face list, it shows in that face
// once the list has loaded, as other readers draw it, not in whatever the
// screen makes of an unknown family.
TEST_F(AnnotationLayerTest, AFreeTextShowsInItsStoredFaceWithoutBeingSelected) {
  constexpr std::int64_t kBold = 34;
  serveFaces({faceEntry("Helvetica", "Helvetica"), faceEntry("Helvetica", "Helvetica-Bold", true)});
  json bold = freeText(kBold, ui::Rect::fromLTRB(300, 100, 450, 120), "Bold");
  bold["DS"] = "font-family: Helvetica-Bold; font-size: 14pt; color: #ff1976d2";
  engine.addRecord(1, "ANNOTATION", bold);
  show();
  settle();
  const auto field = [&]() -> const ui::TextField* {
    auto text = std::dynamic_pointer_cast<AnnotationText>(annotation(kBold));
    for (ui::Element* found : tester->elements(freeTextFields()))
      if (const auto* widget = dynamic_cast<const ui::TextField*>(&found->widget());
          widget && text && widget->args.controller == text->sharedController())
        return widget;
    return nullptr;
  }();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->args.style.fontFamily, "Helvetica");
  EXPECT_EQ(field->args.style.fontWeight, ui::FontWeight::bold);
}

// The free text alone, then with the highlight selected, in both themes.
TEST_F(AnnotationLayerTest, PicturesOfAFreeTextAndASelectedHighlight) {
  for (const bool dark : {false, true}) {
    const std::string theme = dark ? "dark" : "light";
    show(dark ? MyThemeManager::dark() : MyThemeManager::light());
    select(nullptr);
    EXPECT_TRUE(tester->saveImage(::testing::TempDir() + "editor-view-free-text-" + theme + ".png"));
    select(annotation(kHighlight));
    const ui::Image picture = tester->renderImage();
    EXPECT_TRUE(picture.savePng(::testing::TempDir() + "editor-view-highlight-" + theme + ".png"));
    // The frame's top edge is dashed in the accent blue.
    int blue = 0;
    for (int x = 98; x < 402; ++x) {
      const ui::Color c = picture.pixelAt(x, 198);
      if (c.blue() > c.red() + 60) ++blue;
    }
    EXPECT_GT(blue, 100) << theme;
    EXPECT_LT(blue, 250) << theme << ": with gaps";
  }
}

}  // namespace
}  // namespace folivra::testing
