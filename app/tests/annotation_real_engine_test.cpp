// Annotations against the real engine: a document's records decode, and a
// square drawn with the pointer is the engine's square record.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "base/src/svg_icon.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_io.h"
#include "pdf/src/annotation/annotation_line.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/document.h"
#include "pdf/src/draggable_area.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/viewport.h"
#include "prefs.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/pointer_event.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/foundation/utf.h"
#include "ui/rendering/proxy_box.h"

namespace folivra {
namespace {

using nlohmann::json;
using Type = ui::PointerEventType;

class AnnotationRealEngineTest : public testing::RealEngineFixture {
 protected:
  AnnotationBucket& annotationsOf(Editor& opened, int pageIndex = 0) {
    return static_cast<AnnotationBucket&>(opened.getPageAtIndex(pageIndex)->annotations());
  }

  std::vector<BucketBase::ElementPtr> load(AnnotationBucket& store) {
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(runUntil([&] { return loading.isCompleted(); }));
    return loading.isCompleted() ? loading.value() : std::vector<BucketBase::ElementPtr>{};
  }

  void closeEditor(const testing::EngineRelay& relay) {
    ui::Future<void> closing = editor->close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
    editor.reset();
  }

  // Opens `file` with a view of 800 by 600 pixels at zoom 1 that has shown
  // its first frame; `viewport` is that view.
  Editor& openFramed(const std::string& file) {
    viewport = nullptr;
    services.makeViewport = [this](Editor& made, const std::string& state) {
      auto result = PDFViewport::make(made, state);
      viewport = result.get();
      return result;
    };
    Editor& opened = openEditor(file);
    EXPECT_TRUE(runUntil([&] { return opened.loaded(); }));
    EXPECT_TRUE(opened.success());
    EXPECT_NE(viewport, nullptr);
    if (!viewport) return opened;
    viewport->resize({800, 600}, 1);
    EXPECT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));
    return opened;
  }
  PDFViewport* viewport = nullptr;

  // While the processor's connection is open too.
  void closeEditorKeepingProcessor() {
    ui::Future<void> closing = editor->close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted(); }));
    editor.reset();
  }
  // The processor's connection, whose face list gives a new free text its
  // first style.
  bool startProcessor() {
    Processor::resetForTesting();
    ui::Future<void> processor = Processor::instance().init();
    return runUntil([&] { return processor.isCompleted(); });
  }
  void closeEditorAndProcessor(const testing::EngineRelay& relay) {
    closeEditorKeepingProcessor();
    ui::Future<void> closing = Processor::instance().close();
    EXPECT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
  }

  // A copy of the sample PDF `sample`, named `name`, in this test's folder.
  std::string copyOfSample(const std::string& sample, const std::string& name) {
    const std::string file = (scratch.path() / name).string();
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / sample, file);
    return file;
  }
  testing::ScratchFolder scratch;

  // Draws one gesture of the kind's tool on the first page; the annotation it made.
  // With a framed view the points are placed through it.
  std::shared_ptr<Annotation> draw(Editor& opened, const ElementTypePtr& kind, std::vector<ui::Offset> points,
                                   PDFViewport* view = nullptr) {
    if (view) {
      const PDFPage& page = *opened.getPageAtIndex(0);
      for (ui::Offset& point : points) point = view->pageToViewportRect(ui::Rect::fromLTWH(point.dx, point.dy, 0, 0), page).topLeft();
    }
    loop.advance(Editor::kInsertSessionGuard);
    opened.annotationMode().setActiveType(kind);
    auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(annotationsOf(opened).createInsertSession());
    EXPECT_TRUE(opened.openNewInsertSession(session));
    session->setInsertOnClick(true);
    session->push(testing::pointerAt(Type::down, points.front()));
    for (std::size_t i = 1; i + 1 < points.size(); ++i) session->push(testing::pointerAt(Type::move, points[i]));
    session->push(testing::pointerAt(Type::up, points.back()));
    EXPECT_TRUE(runUntil([&] { return !opened.currentInsertSession() && opened.selectedElement(); })) << kind->type;
    return session->annotation();
  }

  // A free text drawn at (100, 150) on the first page of `opened`, framed
  // in `viewport`, in the annotation mode; null unless it is being edited.
  std::shared_ptr<AnnotationText> drawFreeText(Editor& opened, ui::Offset at = {100, 150}) {
    load(annotationsOf(opened));
    opened.setMode(opened.annotationMode());
    loop.advance(Editor::kModeSwitchDelay);
    auto text =
        std::dynamic_pointer_cast<AnnotationText>(draw(opened, AnnotationTypes::text(), {at, at}, viewport));
    if (!text || !runUntil([&] { return opened.editingElement(); })) return nullptr;
    return text;
  }

  // The engine's own records of the first page, read afresh.
  std::vector<json> records(Editor& opened) {
    AnnotationBucket& store = annotationsOf(opened);
    ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
    EXPECT_TRUE(runUntil([&] { return reading.isCompleted(); }));
    const json& data = (*reading.value())["data"];
    return data.is_array() ? data.get<std::vector<json>>() : std::vector<json>{};
  }

  // As runUntil, but it also looks in between for work that threads other
  // than the engine's posted to the loop, which wakes no one.
  bool runUntilWithWorkers(const std::function<bool()>& done) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > hang) return false;
      loop.runUntilIdle();
      loop.advance(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(AnnotationRealEngineTest, ASquareDrawnWithThePointerIsTheEnginesSquareRecord) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  const std::string file = copyOfSample("annotated_pdf.pdf", "annotated.pdf");
  Prefs::instance().setAuthor("Ada");

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  const std::vector<BucketBase::ElementPtr> before = load(annotationsOf(first));
  EXPECT_FALSE(before.empty()) << "the page's records decode";
  for (const auto& element : before) EXPECT_TRUE(AnnotationType::supported(*element->type())) << element->toString();

  // Without a framed view the session takes the pointer's points as page points.
  first.setMode(first.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  first.annotationMode().setActiveType(AnnotationTypes::square());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(annotationsOf(first).createInsertSession());
  ASSERT_TRUE(first.openNewInsertSession(session));
  session->setInsertOnClick(true);
  session->push(testing::pointerAt(Type::down, {100, 100}));
  session->push(testing::pointerAt(Type::move, {150, 160}));
  session->push(testing::pointerAt(Type::up, {200, 220}));
  ASSERT_TRUE(runUntil([&] { return !first.currentInsertSession() && first.selectedElement(); }));
  ASSERT_NE(session->annotation(), nullptr);
  const std::int64_t id = session->annotation()->id();
  EXPECT_GT(id, 0);

  EXPECT_TRUE(runUntil([&] { return first.document().dirty(); }));

  // The engine's own record of the page, read afresh.
  AnnotationBucket& store = annotationsOf(first);
  ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
  ASSERT_TRUE(runUntil([&] { return reading.isCompleted(); }));
  json square;
  for (const json& record : (*reading.value())["data"])
    if (record.value("id", std::int64_t{0}) == id) square = record;
  ASSERT_TRUE(square.is_object()) << reading.value()->toString();
  EXPECT_EQ(square["type"], "Square");
  EXPECT_EQ(square["T"], "Ada");
  EXPECT_TRUE(square["M"].is_string() && tryParsePDFDate(square["M"].get<std::string>())) << square["M"];
  EXPECT_EQ(square["C"], AnnotationPrefs::kRed);
  EXPECT_EQ(square["@thickness"], 3.0);
  closeEditor(relay);
}

TEST_F(AnnotationRealEngineTest, ALineAnInkStrokeAndASignatureAreSavedAndDrawn) {
  testing::startEngineOnce();
  ui::TextureRegistrar textures;
  testing::EngineRelay relay(messengers, host, &textures);
  PDFViewport* viewport = nullptr;
  services.makeViewport = [&](Editor& made, const std::string& state) {
    auto result = PDFViewport::make(made, state);
    viewport = result.get();
    return result;
  };
  const std::string file = copyOfSample("minimal-document.pdf", "drawn.pdf");
  host.store("annotationPrefs") = json{{"Line", {{"C", 0xFFFF0000u}, {"@thickness", 4.0}}}};
  host.store("signatures") = json{
      {"data", {SignatureSample(ui::Color(0xFF0000FF), 2, PathList::fromRawPoints({{{0, 0}, {50, 20}, {100, 0}}})).pack()}}};

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));
  load(annotationsOf(first));
  first.setMode(first.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);

  auto line = std::dynamic_pointer_cast<AnnotationLine>(
      draw(first, AnnotationTypes::line(), {{100, 100}, {200, 150}, {300, 200}}, viewport));
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->lineEndPoint().dx, 300, 1e-6);
  ASSERT_NE(draw(first, AnnotationTypes::ink(), {{100, 300}, {150, 330}, {200, 380}}, viewport), nullptr);
  ASSERT_NE(draw(first, AnnotationTypes::signature(), {{300, 300}, {350, 330}, {400, 360}}, viewport), nullptr);

  // The engine draws the line with the appearance it was given: its colour
  // runs along it.
  const PDFPage& page = *first.getPageAtIndex(0);
  auto redAt = [&](ui::Offset pagePoint) {
    const ui::Rect at = viewport->pageToViewportRect(ui::Rect::fromLTWH(pagePoint.dx, pagePoint.dy, 0, 0), page);
    const ui::Image picture = textures.currentFrame(first.connectionId(), 800, 600);
    if (picture.isNull()) return false;
    const ui::Color pixel = picture.pixelAt(int(at.left), int(at.top));
    return pixel.red() > 200 && pixel.green() < 100 && pixel.blue() < 100;
  };
  EXPECT_TRUE(runUntil([&] { return redAt({150, 125}) && redAt({200, 150}) && redAt({250, 175}); }));

  ui::Future<bool> saving = first.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  closeEditor(relay);

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  std::map<std::string, json> byKind;
  for (const json& record : records(reopened)) byKind[record.value("@type", record.value("type", ""))] = record;
  ASSERT_TRUE(byKind.count("Line")) << json(records(reopened));
  EXPECT_EQ(byKind["Line"]["@ending"], json::parse(R"(["None", "OpenArrow"])"));
  const json points = byKind["Line"]["L"];
  ASSERT_TRUE(points.is_array() && points.size() == 2) << points;
  EXPECT_NEAR(points[0][0].get<double>(), 100, 0.01);
  EXPECT_NEAR(points[1][1].get<double>(), 200, 0.01);
  ASSERT_TRUE(byKind.count("Ink"));
  EXPECT_FALSE(byKind["Ink"]["InkList"].empty()) << byKind["Ink"];
  ASSERT_TRUE(byKind.count("FVSignature"));
  EXPECT_EQ(byKind["FVSignature"]["type"], "Ink");
  EXPECT_EQ(byKind["FVSignature"]["InkList"].size(), 1u);
  closeEditor(relay);
}

// The document view places a selected element's handles when the selection
// or the engine's frame tells it to: once a dragged line end has been
// answered, the view hears of it with the handle already on the new end.
TEST_F(AnnotationRealEngineTest, ADraggedLineEndHasItsHandleShownWhereTheEndWent) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  const std::string file = copyOfSample("minimal-document.pdf", "line.pdf");

  Editor& opened = openFramed(file);
  ASSERT_NE(viewport, nullptr);
  ui::RenderConstrainedBox box{ui::BoxConstraints{}};
  viewport->bindContext(box);
  load(annotationsOf(opened));
  opened.setMode(opened.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  auto line = std::dynamic_pointer_cast<AnnotationLine>(
      draw(opened, AnnotationTypes::line(), {{100, 100}, {200, 150}, {300, 200}}, viewport));
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(opened.selectedElement(), line);
  std::shared_ptr<DraggableArea> endHandle = line->draggableHandles().at(1);
  ASSERT_EQ(endHandle->name(), "lineEnd");

  // Where the handle stood each time the view was told to rebuild.
  std::optional<ui::Offset> shownAt;
  auto record = [&] { shownAt = line->draggableHandles().at(1)->rect().center(); };
  const ui::ListenerId selection = opened.selectionCounter().addListener(record);
  const ui::ListenerId frames = viewport->frameNotifier().addListener(record);

  const PDFPage& page = *opened.getPageAtIndex(0);
  const ui::Offset from = viewport->pageToViewportRect(ui::Rect::fromLTWH(300, 200, 0, 0), page).topLeft();
  auto session = line->createDragSession(endHandle);
  session->handlePointerEvent(testing::pointerAt(Type::down, from));
  session->handlePointerEvent(testing::pointerAt(Type::move, from + ui::Offset{20, 25}));
  session->handlePointerEvent(testing::pointerAt(Type::move, from + ui::Offset{40, 50}));
  session->handlePointerEvent(testing::pointerAt(Type::up, from + ui::Offset{40, 50}));
  ASSERT_TRUE(runUntil([&] {
    return line->lineEndPoint() != ui::Offset{300, 200} && endHandle->rect().center() == line->lineEndPoint();
  }));
  loop.runUntilIdle();
  ASSERT_TRUE(shownAt.has_value());
  EXPECT_EQ(*shownAt, line->lineEndPoint());

  opened.selectionCounter().removeListener(selection);
  viewport->frameNotifier().removeListener(frames);
  closeEditor(relay);
}

// A markup drag quicker than the engine: the gesture's first step covers
// no letter, and the release comes before the engine has answered the
// steps after it. The markup still covers what the whole drag went over.
TEST_F(AnnotationRealEngineTest, AMarkupDraggedAheadOfTheEngineCoversTheWholeDrag) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const auto file = folder.path() / "words.pdf";
  testing::writeWordsPage(file);

  Editor& opened = openEditor(file.string());
  ASSERT_TRUE(runUntil([&] { return opened.loaded(); }));
  ASSERT_TRUE(opened.success());
  AnnotationBucket& store = annotationsOf(opened);
  load(store);
  opened.setMode(opened.annotationMode());
  loop.advance(Editor::kModeSwitchDelay + Editor::kInsertSessionGuard);
  opened.annotationMode().setActiveType(AnnotationTypes::strikeout());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(store.createInsertSession());
  ASSERT_TRUE(opened.openNewInsertSession(session));
  // Without a framed view the pointer's points are page points, which count
  // the page's 612 pt width in their own unit. The first step stays in the
  // first half of "beta"'s "e", where no letter begins.
  const double pt = store.page().rect().width() / 612, y = 180 * pt;
  session->push(testing::pointerAt(Type::down, {272 * pt, y}));
  for (double x : {282.0, 300.0, 320.0, 345.0}) session->push(testing::pointerAt(Type::move, {x * pt, y}));
  session->push(testing::pointerAt(Type::up, {345 * pt, y}));
  ASSERT_TRUE(runUntil([&] { return !opened.currentInsertSession(); }));

  std::shared_ptr<Annotation> made = session->annotation();
  ASSERT_NE(made, nullptr) << "the markup was kept";
  EXPECT_EQ(made->type(), AnnotationTypes::strikeout());
  ui::Future<std::optional<std::string>> text = made->copy();
  ASSERT_TRUE(runUntil([&] { return text.isCompleted(); }));
  EXPECT_EQ(text.value(), std::optional<std::string>("eta"));
  closeEditor(relay);
}

TEST_F(AnnotationRealEngineTest, TheExportListsEveryAnnotationButLinksInEachFormat) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
  const std::string file = (folder.path() / "annotated.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "annotated_pdf.pdf", file);

  Editor& opened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return opened.loaded(); }));
  ASSERT_TRUE(opened.success());
  AnnotationIO io(opened.document());
  struct Case {
    const char* format;
    const char* header;
    const char* entryMark;
  };
  const Case cases[] = {{"text", "Annotation Summary of annotated.pdf\n\n", " [page "},
                        {"markdown", "# Annotation Summary of annotated.pdf\n\n", " [page "},
                        {"html", "<!DOCTYPE html>", "<tr class=\"entry\">"}};
  for (const Case& c : cases) {
    const auto path = folder.path() / (std::string("summary.") + c.format);
    ui::Future<bool> exporting = io.exportTo(c.format, path.string());
    ASSERT_TRUE(runUntilWithWorkers([&] { return exporting.isCompleted(); })) << c.format;
    ASSERT_TRUE(exporting.value()) << c.format;
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    const std::string summary = text.str();
    EXPECT_TRUE(summary.starts_with(c.header)) << summary;

    // One entry for each annotation that is not a link, with its kind's
    // label (in HTML, its kind's icon).
    std::size_t expected = 0;
    for (const auto& page : opened.document().pages()) {
      for (const auto& element : page->annotations().elementsNow()) {
        if (element->type() == AnnotationTypes::link()) continue;
        ++expected;
        std::string mark = element->type()->label;
        if (std::string(c.format) == "html") {
          mark = "\"icon icon-" + element->type()->type + "\"";
          std::transform(mark.begin(), mark.end(), mark.begin(), [](unsigned char ch) { return std::tolower(ch); });
        }
        EXPECT_NE(summary.find(mark), std::string::npos) << c.format << " " << element->toString();
      }
    }
    EXPECT_GT(expected, 0u);
    std::size_t entries = 0;
    for (auto at = summary.find(c.entryMark); at != std::string::npos; at = summary.find(c.entryMark, at + 1)) ++entries;
    EXPECT_EQ(entries, expected) << summary;
  }
  closeEditor(relay);
}

TEST_F(AnnotationRealEngineTest, APlacedBuiltInStampKeepsItsGreenFrameAfterSaving) {
  testing::startEngineOnce();
  ui::TextureRegistrar textures;
  testing::EngineRelay relay(messengers, host, &textures);
  PDFViewport* viewport = nullptr;
  services.makeViewport = [&](Editor& made, const std::string& state) {
    auto result = PDFViewport::make(made, state);
    viewport = result.get();
    return result;
  };
  const std::string file = copyOfSample("minimal-document.pdf", "stamped.pdf");

  Editor& first = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return first.loaded(); }));
  ASSERT_TRUE(first.success());
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));
  load(annotationsOf(first));
  first.setMode(first.annotationMode());
  loop.advance(Editor::kModeSwitchDelay);
  // 168 by 60 points: the DRAFT box of 112 by 40 points at one and a half times,
  // drawn whole by the first move.
  ASSERT_NE(draw(first, AnnotationTypes::stamp(), {{100, 100}, {324, 180}, {324, 180}}, viewport), nullptr);
  ui::Future<void> closing = Processor::instance().close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted(); }));
  ui::Future<bool> saving = first.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  closeEditor(relay);

  viewport = nullptr;
  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));
  bool stamped = false;
  for (const json& record : records(reopened)) stamped = stamped || record["type"] == "Stamp";
  EXPECT_TRUE(stamped) << json(records(reopened));

  // The frame's left side runs 4.2 points (5.6 units) inside the stamp's left edge.
  const PDFPage& page = *reopened.getPageAtIndex(0);
  auto greenNear = [&](ui::Offset pagePoint) {
    const ui::Image picture = textures.currentFrame(reopened.connectionId(), 800, 600);
    if (picture.isNull()) return false;
    for (double dx = -3; dx <= 3; dx += 0.5) {
      const ui::Rect at =
          viewport->pageToViewportRect(ui::Rect::fromLTWH(pagePoint.dx + dx, pagePoint.dy, 0, 0), page);
      const ui::Color pixel = picture.pixelAt(int(at.left), int(at.top));
      if (pixel.green() > pixel.red() + 20 && pixel.green() > pixel.blue() + 30 && pixel.red() < 140) return true;
    }
    return false;
  };
  EXPECT_TRUE(runUntil([&] { return greenNear({105.6, 140}); }));
  closeEditor(relay);
}

// The field of a free text stays on the page after Escape and draws any
// selection it holds, focused or not: Escape must leave none marked.
TEST_F(AnnotationRealEngineTest, EscapeLeavesNoTextOfAFreeTextMarked) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  ASSERT_TRUE(startProcessor());
  const std::string file = copyOfSample("minimal-document.pdf", "marked.pdf");

  Editor& opened = openFramed(file);
  ASSERT_NE(viewport, nullptr);
  std::shared_ptr<AnnotationText> text = drawFreeText(opened);
  ASSERT_NE(text, nullptr);
  text->controller().setText("Marked words");
  text->controller().setSelection({0, 6});
  ASSERT_EQ(text->controller().value().selectedText(), u"Marked");

  ui::KeyEvent escape;
  escape.logicalKey = ui::LogicalKeyboardKey::escape;
  EXPECT_EQ(text->focusNode().onKeyEvent(text->focusNode(), escape), ui::KeyEventResult::handled);
  ASSERT_TRUE(runUntil([&] { return !opened.selectedElement(); }));
  EXPECT_EQ(text->controller().value().selectedText(), u"");
  json sent;
  ASSERT_TRUE(runUntil([&] {
    for (const json& record : records(opened))
      if (record.value("id", std::int64_t{0}) == text->id() && record.contains("Contents")) sent = record;
    return sent.is_object();
  }));
  EXPECT_EQ(sent["Contents"], "Marked words");
  closeEditorAndProcessor(relay);
}

// A close asks for what was typed into the selected element before it
// judges whether the document changed: the field of a free text, typed into
// while selected, gives its text to the document then, and stays open for
// more typing.
TEST_F(AnnotationRealEngineTest, TypingIntoASavedFreeTextReachesTheDocumentWhenItsEditsAreSent) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  ASSERT_TRUE(startProcessor());
  const std::string file = copyOfSample("minimal-document.pdf", "sent.pdf");

  Editor& opened = openFramed(file);
  ASSERT_NE(viewport, nullptr);
  std::shared_ptr<AnnotationText> text = drawFreeText(opened);
  ASSERT_NE(text, nullptr);
  text->controller().setText("Note one");
  ui::Future<bool> saving = opened.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  ASSERT_FALSE(opened.document().dirty());

  ui::Future<void> selecting = opened.select(text);
  ASSERT_TRUE(runUntil([&] { return selecting.isCompleted(); }));
  text->controller().setText("Note one two");
  ui::Future<void> sending = opened.sendSelectedElementEdits();
  ASSERT_TRUE(runUntil([&] { return sending.isCompleted() && opened.document().dirty(); }));
  EXPECT_EQ(opened.selectedElement(), text);
  json sent;
  for (const json& record : records(opened))
    if (record.value("id", std::int64_t{0}) == text->id()) sent = record;
  EXPECT_EQ(sent.value("Contents", json()), "Note one two") << sent;
  closeEditorAndProcessor(relay);
}

// A saved free text opened for editing, its caret placed as the field does
// on taking the focus, and left without a change: the document stays clean
// and the file as it was.
TEST_F(AnnotationRealEngineTest, AFreeTextOpenedAndLeftUnchangedLeavesTheFileAsItWas) {
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  ASSERT_TRUE(startProcessor());
  const std::string file = copyOfSample("minimal-document.pdf", "untouched.pdf");
  {
    Editor& first = openFramed(file);
    ASSERT_NE(viewport, nullptr);
    std::shared_ptr<AnnotationText> made = drawFreeText(first);
    ASSERT_NE(made, nullptr);
    made->controller().setText("Leave me");
    ui::Future<bool> saving = first.save();
    ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
    ASSERT_TRUE(saving.value());
    closeEditorKeepingProcessor();
  }
  auto bytes = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string saved = bytes();

  Editor& opened = openFramed(file);
  std::shared_ptr<AnnotationText> text;
  for (const auto& element : load(annotationsOf(opened)))
    if (auto found = std::dynamic_pointer_cast<AnnotationText>(element)) text = found;
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(text->controller().text(), "Leave me");
  ui::Future<void> selecting = opened.select(text);
  ASSERT_TRUE(runUntil([&] { return selecting.isCompleted(); }));
  opened.startEditSelectedElement();
  text->controller().setSelection(ui::TextSelection::collapsed(0));
  ui::Future<void> sending = opened.sendSelectedElementEdits();
  ASSERT_TRUE(runUntil([&] { return sending.isCompleted(); }));
  ui::Future<void> leaving = opened.select(nullptr);
  ASSERT_TRUE(runUntil([&] { return leaving.isCompleted(); }));
  loop.runUntilIdle();
  EXPECT_FALSE(opened.document().dirty());
  ui::Future<bool> saving = opened.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  EXPECT_FALSE(saving.value()) << "nothing to write";
  closeEditorAndProcessor(relay);
  EXPECT_TRUE(bytes() == saved) << "the file was rewritten";
}

TEST_F(AnnotationRealEngineTest, AFreeTextTypedInPlaceIsSavedAndDrawnWhereTheFieldShowedIt) {
  testing::startEngineOnce();
  ui::TextureRegistrar textures;
  testing::EngineRelay relay(messengers, host, &textures);
  // A new free text's first style comes from the processor's face list.
  ASSERT_TRUE(startProcessor());
  const std::string file = copyOfSample("minimal-document.pdf", "free_text.pdf");

  Editor& first = openFramed(file);
  ASSERT_NE(viewport, nullptr);
  std::shared_ptr<AnnotationText> text = drawFreeText(first);
  ASSERT_NE(text, nullptr);
  text->controller().setText("Grüße, Welt");
  ui::unawaited(first.select(nullptr));
  json sent;
  ASSERT_TRUE(runUntil([&] {
    for (const json& record : records(first))
      if (record.value("id", std::int64_t{0}) == text->id() && record.contains("@paragraph")) sent = record;
    return sent.is_object();
  }));
  ui::Future<bool> saving = first.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  closeEditorKeepingProcessor();

  Editor& reopened = openFramed(file);
  json saved;
  for (const json& record : records(reopened))
    if (record["type"] == "FreeText") saved = record;
  ASSERT_TRUE(saved.is_object()) << json(records(reopened));
  EXPECT_EQ(saved["Contents"], "Grüße, Welt");
  EXPECT_EQ(saved["DA"], sent["DA"]);
  EXPECT_EQ(saved["DA"], "/Helvetica 14.0 Tf 0.9568627450980393 0.2627450980392157 0.21176470588235294 rg");
  EXPECT_EQ(saved["Q"], 0);
  EXPECT_EQ(rectFromJson(saved["rect"]), rectFromJson(sent["rect"]));
  EXPECT_EQ(sent["@paragraph"]["unicodes"].size(), 11u);

  // In the content mode the engine draws the free text from the appearance
  // it made of the glyph layout: ink within 2 pixels of each glyph box the
  // field laid out.
  ASSERT_NE(viewport, nullptr);
  reopened.setMode(reopened.contentMode());
  loop.advance(Editor::kModeSwitchDelay);
  const PDFPage& page = *reopened.getPageAtIndex(0);
  const ui::Rect box = rectFromJson(sent["rect"]);
  const json& paragraph = sent["@paragraph"];
  auto inkNear = [&](std::size_t glyph) {
    const ui::Image picture = textures.currentFrame(reopened.connectionId(), 800, 600);
    if (picture.isNull()) return false;
    // Points from the box's left and above its bottom, to page units.
    const json& r = paragraph["rects"][glyph];
    const double left = box.left + r[0].get<double>() * 4 / 3;
    const double baseline = box.bottom - r[1].get<double>() * 4 / 3;
    const ui::Rect glyphBox = ui::Rect::fromLTRB(left, baseline - r[3].get<double>() * 4 / 3 * 0.7,
                                                 left + r[2].get<double>() * 4 / 3, baseline);
    const ui::Rect view = viewport->pageToViewportRect(glyphBox, page);
    for (int y = int(view.top) - 2; y <= int(view.bottom) + 2; ++y)
      for (int x = int(view.left) - 2; x <= int(view.right) + 2; ++x) {
        const ui::Color pixel = picture.pixelAt(x, y);
        if (pixel.red() + pixel.green() + pixel.blue() < 3 * 200) return true;
      }
    return false;
  };
  // "G", "r", "W" and "t": letters with ink of their own.
  EXPECT_TRUE(runUntil([&] { return inkNear(0) && inkNear(1) && inkNear(7) && inkNear(10); }));
  closeEditorAndProcessor(relay);
}

// Words of both directions typed into a free text are saved where the
// field showed them: poppler finds each word over the boxes the field laid
// out for its letters, right-to-left words joined and in their typed order.
TEST_F(AnnotationRealEngineTest, AFreeTextOfBothDirectionsIsSavedInTheOrderTheFieldShowed) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  ASSERT_TRUE(startProcessor());
  const std::string file = copyOfSample("minimal-document.pdf", "both_directions.pdf");
  Editor& opened = openFramed(file);
  // Below the page's own text, which poppler would read in between.
  std::shared_ptr<AnnotationText> text = drawFreeText(opened, {100, 500});
  ASSERT_NE(text, nullptr);
  const std::u16string typed = u"שלום abc 123 مرحبا";
  text->controller().setText(ui::utf16ToUtf8(typed));
  ui::unawaited(opened.select(nullptr));
  json sent;
  ASSERT_TRUE(runUntil([&] {
    for (const json& record : records(opened))
      if (record.value("id", std::int64_t{0}) == text->id() && record.contains("@paragraph")) sent = record;
    return sent.is_object();
  }));
  ui::Future<bool> saving = opened.save();
  ASSERT_TRUE(runUntil([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  closeEditorAndProcessor(relay);

  EXPECT_EQ(second_reader::qpdfProblems(file), "");
  const std::string read = second_reader::popplerText(file, 1);
  for (const char* word : {"שלום", "abc 123", "مرحبا"}) EXPECT_NE(read.find(word), std::string::npos) << read;
  // Each word's span as the field laid it out, in points from the page's
  // left (page units have a 5 unit inset), against poppler's box of it,
  // whose letters come in the order they are drawn.
  const ui::Rect box = rectFromJson(sent["rect"]);
  const json& paragraph = sent["@paragraph"];
  const second_reader::Output words = second_reader::run({"pdftotext", "-bbox", "-enc", "UTF-8", file, "-"});
  const struct {
    std::u16string word, drawn;
  } expected[] = {{u"שלום", u"םולש"}, {u"abc", u"abc"}, {u"123", u"123"}, {u"مرحبا", u"ابحرم"}};
  for (const auto& e : expected) {
    const std::size_t first = typed.find(e.word);
    double left = 1e9, right = -1e9;
    for (std::size_t i = first; i < first + e.word.size(); ++i) {
      const json& r = paragraph["rects"][i];
      left = std::min(left, r[0].get<double>());
      right = std::max(right, r[0].get<double>() + r[2].get<double>());
    }
    const double boxLeft = (box.left - 5) * 0.75;
    const std::size_t at = words.out.find(">" + ui::utf16ToUtf8(e.drawn) + "</word>");
    ASSERT_NE(at, std::string::npos) << ui::utf16ToUtf8(e.word) << " in " << words.out;
    double xMin = 0, yMin = 0, xMax = 0;
    ASSERT_EQ(std::sscanf(words.out.c_str() + words.out.rfind("<word", at),
                          "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\"", &xMin, &yMin, &xMax),
              3);
    EXPECT_NEAR(xMin, boxLeft + left, 2) << ui::utf16ToUtf8(e.word);
    EXPECT_NEAR(xMax, boxLeft + right, 2) << ui::utf16ToUtf8(e.word);
  }
}

}  // namespace
}  // namespace folivra
