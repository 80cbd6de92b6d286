// The editor view on the real engine: a text block opened by two clicks and
// typed into, a key deleted and undone, and a new free text typed into its
// field, each saved and read back from the reopened file; an ink stroke
// drawn and dragged with the pointer, saved and drawn by poppler; a form
// filled in with the keyboard, clicks on a list row and on a combo box one
// may type into, read back by poppler; a new free text typed into as soon
// as it was clicked, read back by poppler; the field that Tab focuses brought
// into a zoomed view; undo and redo of a free text and of a written text
// edit, as the view then shows them.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QtGui/QInputMethodEvent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/application_shortcuts.h"
#include "base/src/geometry_json.h"
#include "base/src/svg_icon.h"
#include "base/src/undo_manager.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_ink.h"
#include "pdf/src/annotation/annotation_text.h"
#include "pdf/src/annotation/signature_sample.h"
#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/para/para.h"
#include "pdf/src/server_form_field_type.h"
#include "pdf/src/viewport.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/free_text_fields.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/picture_difference.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/embedding/texture_registrar.h"
#include "ui/foundation/utf.h"
#include "ui/material/theme.h"
#include "ui/painting/image.h"
#include "ui/services/clipboard.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/services/qt_input_method.h"
#include "ui/testing/qt_window_input.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/overlay.h"
#include "ui/widgets/shortcuts.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/layers/content_layer.h"
#include "workspace/arena/para/para_editing_view.h"
#include "workspace/workspace.h"
#include "workspace/workspace_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// One US Letter page with one line of Helvetica text.
void writeOneParagraphPdf(const std::filesystem::path& file) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Hello world) Tj ET";
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  };
  testing::writePdfObjects(file, objects);
}

// A page-space rectangle (document units from the page slot's corner) in
// points from the page's top-left corner, as a reader draws the page.
struct PointsBox {
  double left, top, right, bottom;
  explicit PointsBox(const ui::Rect& units)
      : left((units.left - 5) * 0.75), top((units.top - 3) * 0.75), right((units.right - 5) * 0.75),
        bottom((units.bottom - 3) * 0.75) {}
  int inkIn(const second_reader::Picture& picture) const { return picture.inkIn(left, top, right, bottom); }
};

struct FormBox;

class EditorViewRealEngineTest : public testing::EditorFixture {
 protected:
  EditorViewRealEngineTest() {
    testing::startEngineOnce();
    ui::TextInput::setPlatform(&platform);
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    services.makeViewport = [](Editor& editor, const std::string& state) {
      return PDFViewport::make(editor, state);
    };
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    environment.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
    environment.preferredViewport = [] { return json{{"fit", "fitWidth"}}; };
    environment.hasRootContext = [] { return false; };
  }
  ~EditorViewRealEngineTest() override { ui::TextInput::setPlatform(nullptr); }

  std::shared_ptr<EditorWorkspace> show(const std::filesystem::path& file) {
    auto workspace = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file.string(), ""}),
                                                       json::object(), environment);
    // With the window's key bindings above the tab, as in the application.
    tester->pumpWidget(ui::Theme({.data = MyThemeManager::light(),
                                  .child = testing::withAppTexts(ui::Overlay({.initialEntries = {ui::OverlayEntry::create({
                                      .builder = [workspace](ui::BuildContext&) -> ui::WidgetRef {
                                        return ui::Shortcuts({.shortcuts = applicationShortcuts(),
                                                              .child = WorkspaceContents(workspace)});
                                      }})}}))}));
    return workspace;
  }

  // A copy of the sample `sample` named `name` in the test's folder.
  std::filesystem::path copyOfSample(const std::string& sample, const std::string& name) {
    const std::filesystem::path file = folder.path() / name;
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / sample, file);
    return file;
  }

  // A document shown on the engine, and what the tests work through.
  struct Shown {
    std::shared_ptr<EditorWorkspace> document;
    Editor& editor;
    PDFViewport& viewport;
    PDFPage& page;  // the first
  };

  // `file` shown, once its first frame came; none when it never did.
  std::optional<Shown> showUntilFirstFrame(const std::filesystem::path& file) {
    auto workspace = show(file);
    const bool drawn = waitFor([&] {
      PDFViewport* viewport = workspace->viewport();
      return workspace->success() && viewport && viewport->didReceiveFirstFrame();
    });
    EXPECT_TRUE(drawn) << file;
    if (!drawn) return std::nullopt;
    Editor& editor = workspace->editor();
    return Shown{workspace, editor, *workspace->viewport(), *editor.getPageAtIndex(0)};
  }

  // The form of writeFormPdf zoomed 2.5 times, 320 by 240 document units
  // in view from just above and left of its list box; false when that
  // frame never came.
  bool zoomOnTheList(Shown& shown);
  // Whether the field shows whole in the view.
  bool showsWhole(Shown& shown, const FormBox& box);
  // The engine answers in order: the second question is asked after the
  // editor heard of the new focus and asked for the field's rectangle.
  void settleFocus(Editor& editor);

  bool waitFor(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      tester->pump();
      return done();
    });
  }

  std::shared_ptr<ContentText> firstTextBlock(Editor& opened) {
    auto& store = static_cast<ContentBucket&>(opened.getPageAtIndex(0)->contents());
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(waitFor([&] { return loading.isCompleted(); }));
    tester->pump();  // the next frame, in which the layers take the loaded blocks
    if (!loading.isCompleted()) return nullptr;
    for (const BucketBase::ElementPtr& element : loading.value())
      if (auto text = std::dynamic_pointer_cast<ContentText>(element)) return text;
    return nullptr;
  }

  // The page's first text block, opened for editing as the user does: a
  // click selects it, a second one starts editing with the caret where it
  // was clicked, at its start. None, with a failure, when that went wrong.
  std::shared_ptr<ContentText> editFirstBlockAtItsStart(Shown& shown) {
    Editor& editor = shown.editor;
    editor.setMode(editor.contentMode());
    tester->pump(Editor::kModeSwitchDelay);
    std::shared_ptr<ContentText> text = firstTextBlock(editor);
    EXPECT_NE(text, nullptr) << "the page has its text block";
    if (!text) return nullptr;
    const ui::Rect onScreen = shown.viewport.pageToViewportRect(text->rect(), text->page())
                                  .shift(shown.viewport.viewportToGlobal({}));
    EXPECT_GT(onScreen.width(), 0);
    const ui::Offset atStart{onScreen.left + 1, (onScreen.top + onScreen.bottom) / 2};
    tester->tapAt(atStart);
    EXPECT_TRUE(waitFor([&] { return editor.selectedElement() == text; }));
    tester->pump(std::chrono::milliseconds(400));
    tester->tapAt(atStart);
    const bool editing = waitFor([&] {
      return editor.editingElement() && tester->any(ui::find::byType<ParaEditingView>()) &&
             paragraphOf(*text)->focusNode().hasFocus();
    });
    EXPECT_TRUE(editing) << "the second click starts editing";
    return editing ? text : nullptr;
  }

  std::vector<std::shared_ptr<ContentText>> textBlocks(Editor& opened) {
    auto& store = opened.getPageAtIndex(0)->contents();
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(waitFor([&] { return loading.isCompleted(); }));
    tester->pump();  // the next frame, in which the layers take the loaded blocks
    std::vector<std::shared_ptr<ContentText>> blocks;
    if (loading.isCompleted())
      for (const BucketBase::ElementPtr& element : loading.value())
        if (auto text = std::dynamic_pointer_cast<ContentText>(element)) blocks.push_back(text);
    return blocks;
  }

  // Editing ends and the mode is left, so that the page's text is written,
  // then the file is saved. Leaving for the annotation mode instead keeps
  // the page's text pending, and the save writes it first.
  void endEditingAndSave(Editor& editor, bool pagesWrittenFirst = true) {
    ui::Future<void> deselected = editor.select(nullptr);
    ASSERT_TRUE(waitFor([&] { return deselected.isCompleted(); }));
    editor.setMode(editor.noneMode());
    tester->pump(Editor::kModeSwitchDelay);
    if (pagesWrittenFirst) ASSERT_TRUE(waitFor([&] { return editor.document().shallowDirtyPages().empty(); }));
    ui::Future<bool> saving = editor.save();
    ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
    ASSERT_TRUE(saving.value());
  }

  void close(std::shared_ptr<EditorWorkspace>& document) {
    ui::Future<bool> closed = document->willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(waitFor([&] { return closed.isCompleted(); }));
    tester->pumpWidget(ui::SizedBox::expand());
    ASSERT_TRUE(waitFor([&] { return relay.allClosed(); }));
    document.reset();
  }

  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    platform.handleInputMethodEvent(event);
  }

  // The window's picture around the block, kept beside the test's other files.
  void savePicture(const ui::Rect& block, const std::string& name) {
    const ui::Image window = tester->renderImage();
    const int left = std::max(0, int(block.left) - 20), top = std::max(0, int(block.top) - 20);
    const int width = std::min(window.width() - left, int(block.width()) + 40);
    const int height = std::min(window.height() - top, int(block.height()) + 40);
    std::vector<std::uint8_t> pixels;
    for (int y = top; y < top + height; ++y)
      for (int x = left; x < left + width; ++x) {
        const ui::Color c = window.pixelAt(x, y);
        // Opaque pixels: BGRA as they are.
        pixels.insert(pixels.end(), {std::uint8_t(c.blue()), std::uint8_t(c.green()), std::uint8_t(c.red()),
                                     std::uint8_t(c.alpha())});
      }
    EXPECT_TRUE(ui::Image::fromPixels(width, height, pixels.data(), width * 4)
                    .savePng(::testing::TempDir() + "para-editing-" + name + ".png"));
  }

  // How many pixels inside `rect` of the window are clearly blue.
  int bluePixels(const ui::Rect& rect) {
    const ui::Image window = tester->renderImage();
    int count = 0;
    for (int y = int(rect.top); y < int(rect.bottom); ++y)
      for (int x = int(rect.left); x < int(rect.right); ++x) {
        const ui::Color c = window.pixelAt(x, y);
        if (c.blue() > c.red() + 40) ++count;
      }
    return count;
  }

  void typeIntoTheSampleAndReopen(bool withFreeText);

  ui::QtTextInputPlatform platform;
  testing::ScratchFolder folder;
  WorkspaceEnvironment environment;
  ui::TextureRegistrar textures;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
  // The engine's connections, their frames shown as the view's textures.
  testing::EngineRelay relay{messengers, host, &textures};
};

TEST_F(EditorViewRealEngineTest, TypingBackspaceAndUndoInTheViewReachTheSavedFile) {
  const std::filesystem::path file = folder.path() / "paragraph.pdf";
  writeOneParagraphPdf(file);

  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  std::shared_ptr<ContentText> text = editFirstBlockAtItsStart(*opened);
  ASSERT_NE(text, nullptr);
  Para& para = *paragraphOf(*text);
  const ui::Offset origin = viewport.viewportToGlobal({});
  const ui::Rect now = viewport.pageToViewportRect(text->rect(), text->page()).shift(origin);
  const ui::Rect view = tester->getRect(ui::find::byType<ParaEditingView>());
  EXPECT_NEAR(view.left, now.left, 0.01);
  EXPECT_NEAR(view.top, now.top, 0.01);
  EXPECT_NEAR(view.right, now.right, 0.01) << "the view stands over the block";
  EXPECT_NEAR(view.bottom, now.bottom, 0.01);
  EXPECT_EQ(para.selection(), ui::TextSelection::collapsed(0));

  // Typed, a key deleted and undone: each reaches the engine.
  // (The caret moves once the engine answered an insertion.)
  auto shows = [&](const std::string& expected, int caret) {
    return waitFor([&] {
      return ui::utf16ToUtf8(para.value().text) == expected && para.selection() == ui::TextSelection::collapsed(caret);
    });
  };
  commit("Big ");
  ASSERT_TRUE(shows("Big Hello world", 4));
  EXPECT_TRUE(tester->sendKey(Key::backspace));
  ASSERT_TRUE(shows("BigHello world", 3));
  EXPECT_TRUE(tester->sendKey(Key::keyZ, {.control = true}));
  ASSERT_TRUE(waitFor([&] { return ui::utf16ToUtf8(para.value().text) == "Big Hello world"; }));

  // Pictures of the caret, then of the typed word selected, once the
  // engine's frame shows the text.
  ASSERT_TRUE(waitFor([&] { return para.selection().isValid(); }));
  // A moment of real time for the engine's frames (waiting for a wakeup
  // would sit out the whole limit once the engine goes quiet).
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
       std::chrono::steady_clock::now() < until;) {
    tester->pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const ui::Rect edited = viewport.pageToViewportRect(text->rect(), text->page()).shift(origin);
  para.setSelection(ui::TextSelection::collapsed(4));
  tester->pump();
  savePicture(edited, "caret");
  const int blueBefore = bluePixels(edited);
  para.setSelection({0, 3});
  tester->pump();
  EXPECT_GT(bluePixels(edited), blueBefore + 50) << "the selection is drawn over the block";
  savePicture(edited, "selection");

  // Editing ends, the mode is left so the page is written, the file saved.
  endEditingAndSave(editor);
  if (HasFatalFailure()) return;
  close(document);

  // Reopened, the page's text block holds the edited text.
  auto reopened = showUntilFirstFrame(file);
  ASSERT_TRUE(reopened);
  reopened->editor.setMode(reopened->editor.contentMode());
  tester->pump(Editor::kModeSwitchDelay);
  std::shared_ptr<ContentText> saved = firstTextBlock(reopened->editor);
  ASSERT_NE(saved, nullptr);
  ui::Future<std::optional<std::string>> copied = saved->copy();
  ASSERT_TRUE(waitFor([&] { return copied.isCompleted(); }));
  EXPECT_EQ(copied.value(), "Big Hello world");
  close(reopened->document);
}

// A key pressed while the engine has not yet taken the text typed just
// before it acts behind that text, where the user sees the caret: a
// Backspace takes the typed blank, not a letter before it, and a paste
// lands after the typed letter; typing goes on where the key left it.
TEST_F(EditorViewRealEngineTest, KeysPressedRightAfterTypingActBehindTheTypedText) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::filesystem::path file = folder.path() / "paragraph.pdf";
  writeOneParagraphPdf(file);
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  std::shared_ptr<ContentText> text = editFirstBlockAtItsStart(*opened);
  ASSERT_NE(text, nullptr);
  Para& para = *paragraphOf(*text);
  ASSERT_EQ(para.selection(), ui::TextSelection::collapsed(0));

  // No turn of the loop between the keys: no engine reply comes in.
  ui::Clipboard::setText("YZ");
  commit("Big ");
  EXPECT_TRUE(tester->sendKey(Key::backspace));
  commit("X");
  EXPECT_TRUE(tester->sendKey(Key::keyV, {.control = true}));
  commit("!");
  EXPECT_EQ(ui::utf16ToUtf8(para.value().text), "BigXYZ!Hello world");
  ASSERT_TRUE(waitFor([&] {
    return ui::utf16ToUtf8(para.value().text) == "BigXYZ!Hello world" &&
           para.selection() == ui::TextSelection::collapsed(7) && !para.backend().isBusy();
  })) << ui::utf16ToUtf8(para.value().text)
      << " caret " << para.selection().baseOffset;

  endEditingAndSave(opened->editor);
  if (HasFatalFailure()) return;
  close(opened->document);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  // Inserted letters are set in a font of their own: poppler may end a line between the two.
  std::string read = second_reader::popplerText(file.string(), 1);
  std::erase(read, '\n');
  EXPECT_NE(read.find("BigXYZ!Hello world"), std::string::npos) << read;
}

TEST_F(EditorViewRealEngineTest, AStrokeDraggedWithThePointerIsWhereItWasDraggedToInTheSavedFile) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::filesystem::path file = copyOfSample("minimal-document.pdf", "inked.pdf");
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  const ui::Offset origin = viewport.viewportToGlobal({});
  auto onScreen = [&](ui::Offset pagePoint) {
    return viewport.pageToViewportRect(ui::Rect::fromLTWH(pagePoint.dx, pagePoint.dy, 0, 0), page).topLeft() + origin;
  };

  // The ink tool draws a stroke where the pointer drags over the page.
  editor.setMode(editor.annotationMode());
  tester->pump(Editor::kModeSwitchDelay);
  ui::Future<void> cleared = editor.select(nullptr);
  ASSERT_TRUE(waitFor([&] { return cleared.isCompleted() && page.annotations().isLoaded(); }));
  tester->pump(Editor::kInsertSessionGuard);
  editor.annotationMode().setActiveType(AnnotationTypes::ink());
  ui::TestGesture stroke = tester->startGesture(onScreen({120, 500}));
  for (const ui::Offset at : {ui::Offset{160, 460}, ui::Offset{200, 520}, ui::Offset{240, 470}, ui::Offset{280, 510}}) {
    stroke.moveTo(onScreen(at));
    tester->pump();
  }
  stroke.up();
  std::shared_ptr<AnnotationInk> ink;
  ASSERT_TRUE(waitFor([&] {
    ink = std::dynamic_pointer_cast<AnnotationInk>(editor.selectedElement());
    return ink && !editor.currentInsertSession() && ink->rect().width() > 100;
  }));
  const ui::Rect drawn = ink->rect();

  // The tool put away, a click on the stroke selects it, and a drag from
  // its middle takes it 200 units right and 150 down.
  editor.annotationMode().setActiveType(nullptr);
  ASSERT_TRUE(waitFor([&] { return !editor.selectedElement(); }));
  tester->tapAt(onScreen(drawn.center()));
  ASSERT_TRUE(waitFor([&] {
    return editor.selectedElement() == ink && tester->any(ui::find::byKey(ui::ValueKey(std::string("DraggableArea-move"))));
  }));
  tester->pump(Editor::kMultiClickInterval);
  const ui::Offset by{200, 150};
  const double scale = viewport.pageToViewportRect(ui::Rect::fromLTWH(0, 0, 100, 100), page).width() / 100;
  tester->dragFrom(onScreen(drawn.center()), by * scale);
  const ui::Rect moved = drawn.shift(by);
  auto near = [&](const ui::Rect& rect) {
    return std::abs(rect.left - moved.left) < 1 && std::abs(rect.top - moved.top) < 1 &&
           std::abs(rect.right - moved.right) < 1 && std::abs(rect.bottom - moved.bottom) < 1;
  };
  // The engine's record has the new rectangle, and the selection stays
  // with it rather than snapping back.
  auto& store = static_cast<AnnotationBucket&>(page.annotations());
  ASSERT_TRUE(waitFor([&] {
    ui::Future<NativeMessagePtr> reading = store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
    if (!waitFor([&] { return reading.isCompleted(); })) return false;
    for (const json& record : (*reading.value())["data"]) {
      if (record.value("id", std::int64_t{0}) == ink->id()) return near(rectFromJson(record["rect"]));
    }
    return false;
  }));
  EXPECT_TRUE(near(ink->rect()));

  ui::Future<bool> saving = editor.save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  close(document);

  // Poppler draws the saved page: the stroke in its new place, nothing in
  // its old one.
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  const second_reader::Picture picture = second_reader::popplerPicture(file.string(), 1, 72);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(PointsBox(ink->rect()).inkIn(picture), 30);
  EXPECT_EQ(PointsBox(drawn).inkIn(picture), 0);
}

// Both layers of the editor view on a copy of a typeset sample: a word
// typed into a text block opened by two clicks in the content mode, and,
// when asked, a word typed into a new free text's field in the annotation
// mode; both read back from the reopened file.
void EditorViewRealEngineTest::typeIntoTheSampleAndReopen(bool withFreeText) {
  const std::filesystem::path file = copyOfSample("pdflatex-4-pages.pdf", "pdflatex-4-pages.pdf");
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  const ui::Offset origin = viewport.viewportToGlobal({});

  // Two clicks at the left edge of a text block open it.
  editor.setMode(editor.contentMode());
  tester->pump(Editor::kModeSwitchDelay);
  std::vector<std::shared_ptr<ContentText>> blocks = textBlocks(editor);
  ASSERT_FALSE(blocks.empty()) << "the page has text blocks";
  // The largest block whose start is in view: body text rather than a heading.
  std::shared_ptr<ContentText> text;
  for (const std::shared_ptr<ContentText>& candidate : blocks) {
    const ui::Rect shown = viewport.pageToViewportRect(candidate->rect(), page);
    if (shown.top < 0 || shown.top + 30 > 600 || shown.left < 0 || shown.left + 30 > 800) continue;
    if (!text || candidate->rect().width() * candidate->rect().height() > text->rect().width() * text->rect().height())
      text = candidate;
  }
  ASSERT_NE(text, nullptr) << "a text block in view";
  tester->pump();
  const ui::Rect block = viewport.pageToViewportRect(text->rect(), page).shift(origin);
  const ui::Offset atStart{block.left + 1, (block.top + block.bottom) / 2};
  tester->tapAt(atStart);
  ASSERT_TRUE(waitFor([&] { return editor.selectedElement() == text; }));
  tester->pump(Editor::kMultiClickInterval);
  tester->tapAt(atStart);
  ASSERT_TRUE(waitFor([&] { return editor.editingElement() && tester->any(ui::find::byType<ParaEditingView>()); }));
  Para& para = *paragraphOf(*text);
  ASSERT_TRUE(waitFor([&] { return para.focusNode().hasFocus(); }));
  commit("Zebra ");
  ASSERT_TRUE(waitFor([&] { return ui::utf16ToUtf8(para.value().text).find("Zebra ") != std::string::npos; }));

  if (withFreeText) {
    // A click of the free-text tool in the top margin makes a free text
    // whose field takes the typing.
    editor.setMode(editor.annotationMode());
    tester->pump(Editor::kModeSwitchDelay);
    ASSERT_TRUE(waitFor([&] { return editor.mode().isAnnotation() && !editor.editingElement(); }));
    editor.annotationMode().setActiveType(AnnotationTypes::text());
    // A click while an element is selected only deselects it; the tool's
    // click must come with nothing selected, on a page whose annotations
    // are in.
    ui::Future<void> cleared = editor.select(nullptr);
    ASSERT_TRUE(waitFor([&] { return cleared.isCompleted() && !editor.selectedElement() && page.annotations().isLoaded(); }));
    const ui::Offset margin = viewport.pageToViewportRect(ui::Rect::fromLTWH(60, 90, 0, 0), page).topLeft() + origin;
    tester->tapAt(margin);
    std::shared_ptr<AnnotationText> freeText;
    ASSERT_TRUE(waitFor([&] {
      freeText = std::dynamic_pointer_cast<AnnotationText>(editor.selectedElement());
      return freeText && editor.editingElement() && freeText->focusNode().hasFocus() &&
             tester->any(testing::freeTextFields());
    }));
    commit("Quokka");
    ASSERT_TRUE(waitFor([&] { return freeText->controller().text() == "Quokka"; }));
  }
  endEditingAndSave(editor, !withFreeText);
  if (HasFatalFailure()) return;
  close(document);

  // Reopened: the word is in the page's text, the free text drawn by its field.
  auto reopened = showUntilFirstFrame(file);
  ASSERT_TRUE(reopened);
  Editor& again = reopened->editor;
  if (withFreeText) {
    std::shared_ptr<AnnotationText> savedText;
    ASSERT_TRUE(waitFor([&] {
      for (const BucketBase::ElementPtr& element : again.getPageAtIndex(0)->annotations().elementsNow())
        if (auto found = std::dynamic_pointer_cast<AnnotationText>(element)) savedText = found;
      return savedText && tester->any(testing::freeTextFields());
    }));
    EXPECT_EQ(savedText->controller().text(), "Quokka");
    const ui::Rect field = tester->getRect(testing::freeTextFields());
    const ui::Image window = tester->renderImage();
    int ink = 0;
    for (int y = int(field.top); y < int(field.bottom); ++y)
      for (int x = int(field.left); x < int(field.right); ++x) {
        const ui::Color c = window.pixelAt(x, y);
        if (c.red() + c.green() + c.blue() < 3 * 160) ++ink;
      }
    EXPECT_GT(ink, 20) << "the field draws the saved text";
  }

  again.setMode(again.contentMode());
  tester->pump(Editor::kModeSwitchDelay);
  bool typed = false;
  for (const std::shared_ptr<ContentText>& saved : textBlocks(again)) {
    ui::Future<std::optional<std::string>> copied = saved->copy();
    ASSERT_TRUE(waitFor([&] { return copied.isCompleted(); }));
    if (copied.value() && copied.value()->find("Zebra ") != std::string::npos) typed = true;
  }
  EXPECT_TRUE(typed) << "the typed word is in the page's text";
  close(reopened->document);
}

// A stroke that keeps to one line has no height (or width) of its own; it is
// still the user's mark. Two straight ink strokes and a signature whose
// sample is one straight stroke are kept, saved with their strokes inside
// sound rectangles, and drawn by other readers.
TEST_F(EditorViewRealEngineTest, StraightStrokesAndAStraightSignatureAreKeptSavedAndDrawn) {
  ASSERT_EQ(second_reader::missingTools(), "");
  host.store("signatures") = json{
      {"data",
       {SignatureSample(ui::Color(0xFF000000), 2, PathList::fromRawPoints({{{0, 0}, {100, 0}}})).pack()}}};
  const std::filesystem::path file = copyOfSample("minimal-document.pdf", "straight.pdf");
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  const ui::Offset origin = viewport.viewportToGlobal({});
  auto onScreen = [&](ui::Offset pagePoint) {
    return viewport.pageToViewportRect(ui::Rect::fromLTWH(pagePoint.dx, pagePoint.dy, 0, 0), page).topLeft() +
           origin;
  };
  editor.setMode(editor.annotationMode());
  tester->pump(Editor::kModeSwitchDelay);
  auto drawWith = [&](const ElementTypePtr& kind,
                      std::vector<ui::Offset> points) -> std::shared_ptr<Annotation> {
    ui::Future<void> cleared = editor.select(nullptr);
    if (!waitFor([&] { return cleared.isCompleted() && page.annotations().isLoaded(); })) return nullptr;
    tester->pump(Editor::kInsertSessionGuard);
    editor.annotationMode().setActiveType(kind);
    ui::TestGesture gesture = tester->startGesture(onScreen(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) {
      gesture.moveTo(onScreen(points[i]));
      tester->pump();
    }
    gesture.up();
    std::shared_ptr<Annotation> made;
    waitFor([&] {
      made = std::dynamic_pointer_cast<Annotation>(editor.selectedElement());
      return made && !editor.currentInsertSession() && made->type() == kind;
    });
    return made;
  };
  ASSERT_NE(drawWith(AnnotationTypes::ink(), {{120, 300}, {180, 300}, {250, 300}, {320, 300}}), nullptr)
      << "a horizontal stroke is kept";
  ASSERT_NE(drawWith(AnnotationTypes::ink(), {{450, 200}, {450, 260}, {450, 330}, {450, 400}}), nullptr)
      << "a vertical stroke is kept";
  ASSERT_NE(drawWith(AnnotationTypes::signature(), {{150, 500}, {250, 530}, {350, 560}}), nullptr);
  ui::Future<bool> saving = editor.save();
  ASSERT_TRUE(waitFor([&] { return saving.isCompleted(); }));
  ASSERT_TRUE(saving.value());
  close(document);

  // Reopened, each is an ink record whose one stroke lies inside its rectangle.
  auto reopened = showUntilFirstFrame(file);
  ASSERT_TRUE(reopened);
  auto& store = static_cast<AnnotationBucket&>(reopened->page.annotations());
  ui::Future<NativeMessagePtr> reading =
      store.postMessage(json{{"_name", "/Load"}, {"pageId", store.page().pageId()}});
  ASSERT_TRUE(waitFor([&] { return reading.isCompleted(); }));
  std::vector<ui::Rect> rects;
  for (const json& record : (*reading.value())["data"]) {
    ASSERT_EQ(record["type"], "Ink") << record;
    ASSERT_EQ(record["InkList"].size(), 1u) << record;
    const ui::Rect rect = rectFromJson(record["rect"]);
    EXPECT_GT(rect.width(), 0) << record;
    EXPECT_GT(rect.height(), 0) << record;
    const json& stroke = record["InkList"][0];
    EXPECT_GE(stroke.size(), 2u) << record;
    for (const json& point : stroke) {
      const double x = point[0].get<double>(), y = point[1].get<double>();
      EXPECT_TRUE(x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom) << record;
    }
    rects.push_back(rect);
  }
  ASSERT_EQ(rects.size(), 3u);
  close(reopened->document);

  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  const second_reader::Picture pictures[] = {second_reader::popplerPicture(file.string(), 1, 72),
                                             second_reader::ghostscriptPicture(file.string(), 1, 72)};
  for (const second_reader::Picture& picture : pictures) {
    ASSERT_FALSE(picture.empty());
    for (const ui::Rect& rect : rects)
      EXPECT_GT(PointsBox(rect.inflate(2)).inkIn(picture), 30) << rectToJson(rect);
  }
}

// One US Letter page whose form has, in the order Tab follows: a combo
// box, a list box, a check box, two radio buttons of one group, two text
// fields and a combo box one may type into. Rectangles in points from the
// page's top-left.
struct FormBox {
  double left, top, right, bottom;
  ui::Rect inPageSpace() const {
    // The engine's page space: 4/3 units a point, from a corner inset 5 and 3.
    return ui::Rect::fromLTRB(5 + left * 4 / 3, 3 + top * 4 / 3, 5 + right * 4 / 3, 3 + bottom * 4 / 3);
  }
};
constexpr FormBox kCombo{72, 72, 272, 92}, kList{72, 102, 272, 202}, kCheck{72, 222, 92, 242},
    kRadioS{72, 252, 92, 272}, kRadioL{102, 252, 122, 272}, kName{72, 282, 272, 302}, kCity{72, 312, 272, 332},
    kDish{72, 342, 272, 362};
// The list box's third row ("Blue"): rows 1.15 times its 12-point font
// tall, from 2 points below its top.
constexpr FormBox kBlueRow{74, 104 + 2 * 13.8, 270, 104 + 3 * 13.8};
// Rows of the list the combo box drops down under itself, each as tall as
// the box: the first ("Apple") and the third ("Cherry"), the latter where
// a square annotation lies under the list.
constexpr FormBox kAppleRow{80, 92, 260, 112}, kCherryRow{210, 132, 260, 152}, kSquare{200, 128, 270, 156};

void writeFormPdf(const std::filesystem::path& file) {
  auto rect = [](const FormBox& b) {
    return "/Rect [" + std::to_string(b.left) + " " + std::to_string(792 - b.bottom) + " " + std::to_string(b.right) +
           " " + std::to_string(792 - b.top) + "]";
  };
  const std::string widget = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) ";
  const std::string mark = "0 g 3 3 14 14 re f";
  testing::writePdfObjects(file, {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 11 0 R 12 0 R 16 0 R] "
      "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 13 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Annots [5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 11 0 R 12 0 R 16 0 R 17 0 R] >>",
      "<< /Length 0 >>\nstream\n\nendstream",
      "<< " + widget + "/FT /Ch /Ff 131072 /T (fruit) /Opt [(Apple) (Banana) (Cherry)] /V (Apple) " + rect(kCombo) + " >>",
      "<< " + widget + "/FT /Ch /T (colour) /Opt [(Red) (Green) (Blue)] /V (Red) " + rect(kList) + " >>",
      "<< " + widget + "/FT /Btn /T (agree) /V /Off /AS /Off /AP << /N << /Yes 14 0 R /Off 15 0 R >> >> " +
          rect(kCheck) + " >>",
      "<< /FT /Btn /Ff 49152 /T (size) /V /Off /Kids [9 0 R 10 0 R] >>",
      "<< " + widget + "/Parent 8 0 R /AS /Off /AP << /N << /S 14 0 R /Off 15 0 R >> >> " + rect(kRadioS) + " >>",
      "<< " + widget + "/Parent 8 0 R /AS /Off /AP << /N << /L 14 0 R /Off 15 0 R >> >> " + rect(kRadioL) + " >>",
      "<< " + widget + "/FT /Tx /T (name) /V () " + rect(kName) + " >>",
      "<< " + widget + "/FT /Tx /T (city) /V () " + rect(kCity) + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length " + std::to_string(mark.size()) + " >>\nstream\n" +
          mark + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
      "<< " + widget + "/FT /Ch /Ff 393216 /T (dish) /Opt [(Soup) (Salad)] /V (Soup) " + rect(kDish) + " >>",
      "<< /Type /Annot /Subtype /Square /P 3 0 R /C [1 0 0] " + rect(kSquare) + " >>",
  });
}

constexpr double kListZoom = 2.5;

bool EditorViewRealEngineTest::zoomOnTheList(Shown& shown) {
  PDFViewport& viewport = shown.viewport;
  viewport.setZoom(kListZoom);
  const ui::Rect list = PDFViewport::pageToDocumentRect(kList.inPageSpace(), shown.page);
  viewport.setPosition((list.topLeft() - ui::Offset{10, 10}) * kListZoom);
  return waitFor([&] {
    const ViewportFrame& frame = viewport.frame();
    return frame.zoom == kListZoom && frame.position + frame.space == viewport.position();
  });
}

bool EditorViewRealEngineTest::showsWhole(Shown& shown, const FormBox& box) {
  const ui::Rect field = PDFViewport::pageToDocumentRect(box.inPageSpace(), shown.page);
  const ui::Rect view = ui::Rect::fromOffsetSize(shown.viewport.documentPosition(),
                                                 shown.viewport.viewSize() * (1 / kListZoom));
  return view.left <= field.left && field.right <= view.right && view.top <= field.top &&
         field.bottom <= view.bottom;
}

void EditorViewRealEngineTest::settleFocus(Editor& editor) {
  for (int i = 0; i < 2; ++i) {
    ui::Future<bool> answered = editor.isTextSelectionEmpty();
    ASSERT_TRUE(waitFor([&] { return answered.isCompleted(); }));
  }
}

TEST_F(EditorViewRealEngineTest, AFormFilledInWithKeysAndAClickOnAListRowIsSaved) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::filesystem::path file = folder.path() / "form.pdf";
  writeFormPdf(file);
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  const ui::Offset origin = viewport.viewportToGlobal({});
  auto centreOf = [&](const FormBox& box) { return viewport.pageToViewportRect(box.inPageSpace(), page).center() + origin; };
  auto focused = [&](ServerFormFieldType type) {
    return waitFor([&] { return editor.focusedFormFieldType() == type; });
  };
  // Keys the fields take never move the document. Each key's effect, a
  // move of the focus too, is in before the next key: the engine answers
  // in order.
  const ui::Offset shown = viewport.position();
  auto press = [&](const Key& key, ui::KeyModifiers modifiers = {}) {
    EXPECT_TRUE(tester->sendKey(key, modifiers)) << key.keyLabel() << ": the field takes it";
    ui::Future<bool> answered = editor.isTextSelectionEmpty();
    EXPECT_TRUE(waitFor([&] { return answered.isCompleted(); }));
    EXPECT_EQ(viewport.position(), shown) << key.keyLabel();
  };

  // No text field has had the focus yet. A tap on the combo box drops its
  // list down over the page, the chosen option marked; a tap on a row
  // chooses it, and the keys go on from there.
  tester->tapAt(centreOf(kCombo));
  ASSERT_TRUE(focused(ServerFormFieldType::COMBOBOX));
  auto marked = [&](const FormBox& row) {
    const ui::Offset at = viewport.pageToViewportRect(row.inPageSpace(), page).center() * viewport.pixelRatio();
    const ui::Size size = viewport.viewSize() * viewport.pixelRatio();
    const ui::Image frame = textures.currentFrame(editor.connectionId(), std::size_t(size.width), std::size_t(size.height));
    if (frame.isNull()) return false;
    const ui::Color pixel = frame.pixelAt(int(at.dx), int(at.dy));
    return pixel.blue() > 180 && pixel.red() < 100;
  };
  EXPECT_TRUE(waitFor([&] { return marked(kAppleRow); })) << "the list is drawn, Apple marked";
  ASSERT_TRUE(waitFor([&] { return page.annotations().isLoaded(); }));
  tester->tapAt(centreOf(kCherryRow));
  EXPECT_TRUE(waitFor([&] { return !marked(kAppleRow) && !marked(kCherryRow); })) << "the list is put away";
  EXPECT_EQ(editor.selectedElement(), nullptr) << "the square under the list is not what was tapped";
  // The second tap of a double tap on the row the list lay on is the list's too.
  tester->tapAt(centreOf(kCherryRow));
  tester->pump();
  EXPECT_EQ(editor.selectedElement(), nullptr) << "the rest of a double tap on a row";
  press(Key::arrowUp);  // Banana
  press(Key::tab);
  ASSERT_TRUE(focused(ServerFormFieldType::LISTBOX));
  tester->tapAt(centreOf(kBlueRow));
  press(Key::tab);
  ASSERT_TRUE(focused(ServerFormFieldType::CHECKBOX));
  press(Key::space);
  press(Key::tab);
  ASSERT_TRUE(focused(ServerFormFieldType::RADIOBUTTON));
  press(Key::tab);  // the group's second button
  press(Key::space);
  press(Key::tab);
  ASSERT_TRUE(focused(ServerFormFieldType::TEXTFIELD));
  commit("Ada");
  press(Key::tab);
  commit("Rome");
  // Shift+Tab goes back to the first text field, and the caret keys stay in it.
  press(Key::tab, {.shift = true});
  press(Key::home);
  press(Key::end);
  commit(" Lovelace");
  // The combo box one may type into takes text and caret keys as a text
  // field does, and still steps through its options.
  tester->tapAt(centreOf(kDish));
  ASSERT_TRUE(focused(ServerFormFieldType::COMBOBOX));
  press(Key::arrowDown);  // Salad, wholly selected
  commit("Fig");
  press(Key::home);
  commit("Green ");
  EXPECT_TRUE(editor.focusNode().hasFocus());

  // The save commits the focused field first and gives the engine a
  // moment of the virtual clock for it.
  ui::Future<bool> saving = editor.save();
  ASSERT_TRUE(waitFor([&] {
    tester->pump(std::chrono::milliseconds(100));
    return saving.isCompleted();
  }));
  ASSERT_TRUE(saving.value());
  close(document);

  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  const std::string text = second_reader::popplerText(file.string(), 1);
  for (const char* value : {"Banana", "Ada Lovelace", "Rome", "Green Fig"}) {
    EXPECT_NE(text.find(value), std::string::npos) << value << " in " << text;
  }
  const second_reader::Picture picture = second_reader::popplerPicture(file.string(), 1, 144);
  ASSERT_FALSE(picture.empty());
  EXPECT_GT(picture.inkFractionIn(kBlueRow.left, kBlueRow.top, kBlueRow.right, kBlueRow.bottom), 0.5)
      << "the clicked row is the chosen one";
  EXPECT_GT(PointsBox(kCheck.inPageSpace()).inkIn(picture), 30) << "the check box is checked";
  EXPECT_EQ(PointsBox(kRadioS.inPageSpace()).inkIn(picture), 0);
  EXPECT_GT(PointsBox(kRadioL.inPageSpace()).inkIn(picture), 30) << "the second radio button is on";
}

// At a zoom that shows a part of the form, Tab and Shift+Tab bring a field
// outside the view into it, by as little as it takes; a field that shows
// whole, tapped or tabbed to, leaves the view where it is.
TEST_F(EditorViewRealEngineTest, TheFieldTheKeysFocusComesIntoView) {
  const std::filesystem::path file = folder.path() / "form.pdf";
  writeFormPdf(file);
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  ASSERT_TRUE(zoomOnTheList(*opened));
  auto inView = [&](const FormBox& box) { return showsWhole(*opened, box); };
  auto settle = [&] { settleFocus(editor); };

  const ui::Offset start = viewport.position();
  tester->tapAt(viewport.pageToViewportRect(kList.inPageSpace(), page).center() +
                viewport.viewportToGlobal({}));
  ASSERT_TRUE(waitFor([&] { return editor.focusedFormFieldType() == ServerFormFieldType::LISTBOX; }));
  settle();
  EXPECT_EQ(viewport.position(), start) << "the tapped field shows whole";

  struct Step {
    const char* name;
    bool back;
    FormBox field;
    bool moves;
  };
  const Step steps[] = {
      {"check box", false, kCheck, false},
      {"first radio button", false, kRadioS, false},
      {"second radio button", false, kRadioL, false},
      {"name, below the view", false, kName, true},
      {"city, below the view", false, kCity, true},
      {"back to name", true, kName, false},
      {"back to the second radio button", true, kRadioL, false},
      {"back to the first", true, kRadioS, false},
      {"back to the check box", true, kCheck, false},
      {"back to the list box, above the view", true, kList, true},
  };
  for (const Step& step : steps) {
    const ui::Offset before = viewport.position();
    EXPECT_TRUE(tester->sendKey(Key::tab, {.shift = step.back})) << step.name;
    settle();
    EXPECT_TRUE(inView(step.field)) << step.name;
    EXPECT_EQ(viewport.position() != before, step.moves) << step.name;
  }
  EXPECT_FALSE(viewport.canGoBack()) << "no move is a jump to go back from";
  close(document);
}

// With no field focused, Tab enters the form at its first field, brought
// into the zoomed view.
TEST_F(EditorViewRealEngineTest, TabWithNoFieldFocusedEntersTheForm) {
  const std::filesystem::path file = folder.path() / "form.pdf";
  writeFormPdf(file);
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  ASSERT_TRUE(zoomOnTheList(*opened));  // the first field lies above the view
  ASSERT_EQ(editor.focusedFormFieldType(), ServerFormFieldType::UNKNOWN);
  EXPECT_TRUE(tester->sendKey(Key::tab));
  ASSERT_TRUE(waitFor([&] { return editor.focusedFormFieldType() == ServerFormFieldType::COMBOBOX; }));
  settleFocus(editor);
  EXPECT_TRUE(showsWhole(*opened, kCombo)) << "the first field";
  close(document);
}

// The sample's paragraph joins "taki-" and "mata" into one word that no
// longer fits where the page broke it. A click right of the paragraph's
// last word, as the page draws it, puts the caret at the text's end, and
// a letter typed there ends the paragraph in the saved file.
TEST_F(EditorViewRealEngineTest, ALetterTypedAfterTheLastWordOfAHyphenatedParagraphEndsIt) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::filesystem::path file = copyOfSample("minimal-document.pdf", "hyphenated.pdf");
  // Where poppler finds the last "amet." drawn, in points from the page's top left.
  const std::string words = second_reader::run({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(), "-"}).out;
  const size_t word = words.rfind(">amet.</word>");
  ASSERT_NE(word, std::string::npos) << words;
  const std::string tag = words.substr(words.rfind("<word ", word), word - words.rfind("<word ", word));
  auto attribute = [&](const std::string& name) {
    const size_t at = tag.find(name + "=\"");
    return at == std::string::npos ? NAN : std::stod(tag.substr(at + name.size() + 2));
  };
  const double right = attribute("xMax"), middle = (attribute("yMin") + attribute("yMax")) / 2;
  ASSERT_FALSE(std::isnan(right) || std::isnan(middle)) << tag;

  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  const ui::Offset origin = viewport.viewportToGlobal({});
  editor.setMode(editor.contentMode());
  tester->pump(Editor::kModeSwitchDelay);
  std::shared_ptr<ContentText> text;
  for (const std::shared_ptr<ContentText>& candidate : textBlocks(editor))
    if (!text || candidate->rect().width() * candidate->rect().height() > text->rect().width() * text->rect().height())
      text = candidate;
  ASSERT_NE(text, nullptr);
  const ui::Rect block = viewport.pageToViewportRect(text->rect(), page).shift(origin);
  // Page units are 4/3 of a point, from the page slot's corner (as PointsBox reads them).
  const ui::Offset afterLastWord =
      viewport.pageToViewportRect(ui::Rect::fromLTWH((right + 2) / 0.75 + 5, middle / 0.75 + 3, 0, 0), page).topLeft() +
      origin;
  ASSERT_TRUE(block.contains(afterLastWord)) << "the last word lies in the block";

  tester->tapAt({block.left + 1, block.top + 4});
  ASSERT_TRUE(waitFor([&] { return editor.selectedElement() == text; }));
  tester->pump(Editor::kMultiClickInterval);
  tester->tapAt(afterLastWord);
  ASSERT_TRUE(waitFor([&] { return editor.editingElement() && tester->any(ui::find::byType<ParaEditingView>()); }));
  Para& para = *paragraphOf(*text);
  ASSERT_TRUE(waitFor([&] { return para.focusNode().hasFocus(); }));
  const std::string before = ui::utf16ToUtf8(para.value().text);
  ASSERT_TRUE(before.ends_with("sit amet.")) << before;
  EXPECT_EQ(para.selection(), ui::TextSelection::collapsed(int(para.value().text.size())))
      << "the caret stands after the last word";
  commit("Z");
  ASSERT_TRUE(waitFor([&] { return ui::utf16ToUtf8(para.value().text).find('Z') != std::string::npos; }));
  EXPECT_EQ(ui::utf16ToUtf8(para.value().text), before + "Z");

  endEditingAndSave(editor);
  if (HasFatalFailure()) return;
  close(document);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  std::string read = second_reader::popplerText(file.string(), 1);
  std::replace(read.begin(), read.end(), '\n', ' ');
  EXPECT_NE(read.find("sit amet.Z"), std::string::npos) << read;
  EXPECT_EQ(read.find("LoremZ"), std::string::npos) << read;
}

TEST_F(EditorViewRealEngineTest, AWordTypedIntoATextBlockOfATypesetSampleIsInTheReopenedFile) {
  typeIntoTheSampleAndReopen(false);
}

TEST_F(EditorViewRealEngineTest, AWordTypedIntoANewFreeTextIsDrawnInTheReopenedFile) {
  typeIntoTheSampleAndReopen(true);
}

// The free text's field is the only thing that shows it: the engine leaves
// free texts out of its frames. An undo with the tool still on takes the
// field away, and a redo after the tool was put away brings it back.
TEST_F(EditorViewRealEngineTest, AFreeTextUndoneAndRedoneLeavesTheViewAndComesBack) {
  const std::filesystem::path file = folder.path() / "paragraph.pdf";
  writeOneParagraphPdf(file);
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  BucketBase& store = page.annotations();
  editor.setMode(editor.annotationMode());
  tester->pump(Editor::kModeSwitchDelay);
  ASSERT_TRUE(waitFor([&] { return store.isLoaded(); }));
  editor.annotationMode().setActiveType(AnnotationTypes::text());
  tester->tapAt(viewport.pageToViewportRect(ui::Rect::fromLTWH(100, 300, 0, 0), page).topLeft() +
                viewport.viewportToGlobal({}));
  std::shared_ptr<AnnotationText> freeText;
  ASSERT_TRUE(waitFor([&] {
    freeText = std::dynamic_pointer_cast<AnnotationText>(editor.selectedElement());
    return freeText && editor.editingElement() && freeText->focusNode().hasFocus();
  }));
  commit("Quokka");
  ASSERT_TRUE(waitFor([&] { return freeText->controller().text() == "Quokka"; }));
  EXPECT_TRUE(tester->sendKey(Key::escape));
  ASSERT_TRUE(waitFor([&] { return !editor.selectedElement() && !freeText->awaitingInsertReply(); }));
  ASSERT_EQ(tester->count(testing::freeTextFields()), 1);
  ASSERT_EQ(editor.mode().activeType(), AnnotationTypes::text()) << "the tool stays on";

  auto stepDone = [&] { return !editor.undoManager().undoing() && !editor.undoManager().redoing(); };
  EXPECT_TRUE(tester->sendKey(Key::keyZ, {.control = true}));
  ASSERT_TRUE(waitFor([&] { return stepDone() && store.elementsNow().empty(); }));
  tester->pump();
  EXPECT_EQ(tester->count(testing::freeTextFields()), 0) << "the undone free text is not shown";

  editor.annotationMode().setActiveType(nullptr);
  editor.setMode(editor.noneMode());
  tester->pump(Editor::kModeSwitchDelay);
  ASSERT_EQ(tester->count(testing::freeTextFields()), 0);
  EXPECT_TRUE(tester->sendKey(Key::keyZ, {.control = true, .shift = true}));
  ASSERT_TRUE(waitFor([&] { return stepDone() && store.elementsNow().size() == 1; }));
  tester->pump();
  ASSERT_EQ(tester->count(testing::freeTextFields()), 1) << "the redone free text is shown";
  const auto& field = tester->widget<ui::TextField>(testing::freeTextFields());
  EXPECT_EQ(field.args.controller->text(), "Quokka");
  close(document);
}

// A click of the free-text tool and typing at once, as the window gets
// them: the box is placed through the engine (the first of a run waits for
// the face list too), and what is typed meanwhile reaches its field in
// order, a line break included, not the document, whose Space and Enter
// would scroll it. Typing then goes on behind it, and the text is in the
// saved file as poppler reads it.
TEST_F(EditorViewRealEngineTest, KeysTypedWhileAFreeTextIsPlacedReachItsField) {
  ASSERT_EQ(second_reader::missingTools(), "");
  const std::filesystem::path file = copyOfSample("minimal-document.pdf", "typed-ahead.pdf");
  auto opened = showUntilFirstFrame(file);
  ASSERT_TRUE(opened);
  auto& [document, editor, viewport, page] = *opened;
  editor.setMode(editor.annotationMode());
  tester->pump(Editor::kModeSwitchDelay);
  ASSERT_TRUE(waitFor([&] { return page.annotations().isLoaded(); }));
  editor.annotationMode().setActiveType(AnnotationTypes::text());
  const ui::Offset scrolled = viewport.position();
  {
    ui::QtWindowInput window(*tester);
    window.click(viewport.pageToViewportRect(ui::Rect::fromLTWH(100, 300, 0, 0), page).topLeft() +
                 viewport.viewportToGlobal({}));
    window.type("Hi there");
    window.press(Qt::Key_Return, Qt::NoModifier, "\r");
    window.type("you");
    std::shared_ptr<AnnotationText> freeText;
    ASSERT_TRUE(waitFor([&] {
      freeText = std::dynamic_pointer_cast<AnnotationText>(editor.selectedElement());
      return freeText && editor.editingElement() && freeText->focusNode().hasFocus() &&
             tester->any(testing::freeTextFields());
    }));
    EXPECT_EQ(freeText->controller().text(), "Hi there\nyou");
    EXPECT_EQ(viewport.position(), scrolled) << "neither the blank nor Enter scrolled the page";
    window.type("!");
    EXPECT_EQ(freeText->controller().text(), "Hi there\nyou!");
  }
  endEditingAndSave(editor, false);
  if (HasFatalFailure()) return;
  close(document);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  const std::string read = second_reader::popplerText(file.string(), 1);
  EXPECT_NE(read.find("Hi there\nyou!"), std::string::npos) << read;
}

// Leaving the content mode writes an edited block into its page. An undo
// after that puts the page's own text back, and the view draws it as the
// page did before the edit, not laid out afresh with other line breaks.
TEST_F(EditorViewRealEngineTest, AnEditUndoneAfterTheContentModeWasLeftShowsTheBlockAsBefore) {
  // The block deselected before the mode is left, or left while it is
  // still being edited: its end of editing then comes after the pass that
  // leaving the mode runs, and the page is still listed at the undo.
  for (const bool deselectFirst : {true, false}) {
    SCOPED_TRACE(deselectFirst ? "deselected first" : "left while editing");
    const std::filesystem::path file =
        copyOfSample("minimal-document.pdf", deselectFirst ? "undone.pdf" : "undone-while-editing.pdf");
    auto opened = showUntilFirstFrame(file);
    ASSERT_TRUE(opened);
    auto& [document, editor, viewport, page] = *opened;
    editor.setMode(editor.contentMode());
    tester->pump(Editor::kModeSwitchDelay);
    // The paragraph, not the page number below it.
    std::shared_ptr<ContentText> text;
    for (const std::shared_ptr<ContentText>& candidate : textBlocks(editor))
      if (!text || candidate->rect().height() > text->rect().height()) text = candidate;
    ASSERT_NE(text, nullptr);
    const ui::Rect block = viewport.pageToViewportRect(text->rect(), page).shift(viewport.viewportToGlobal({}));
    // The share of the block's pixels that differ clearly from `before`.
    const ui::Image before = tester->renderImage();
    auto changedShare = [&] { return testing::differingShare(before, tester->renderImage(), block); };

    const ui::Offset atStart{block.left + 1, block.top + 4};
    tester->tapAt(atStart);
    ASSERT_TRUE(waitFor([&] { return editor.selectedElement() == text; }));
    tester->pump(Editor::kMultiClickInterval);
    tester->tapAt(atStart);
    ASSERT_TRUE(waitFor([&] { return editor.editingElement() && tester->any(ui::find::byType<ParaEditingView>()); }));
    Para& para = *paragraphOf(*text);
    ASSERT_TRUE(waitFor([&] { return para.focusNode().hasFocus(); }));
    commit("Zebra ");
    ASSERT_TRUE(waitFor([&] { return ui::utf16ToUtf8(para.value().text).find("Zebra ") != std::string::npos; }))
        << ui::utf16ToUtf8(para.value().text);
    if (deselectFirst) {
      ui::Future<void> deselected = editor.select(nullptr);
      ASSERT_TRUE(waitFor([&] { return deselected.isCompleted(); }));
    }
    editor.setMode(editor.noneMode());
    tester->pump(Editor::kModeSwitchDelay);
    ASSERT_TRUE(waitFor([&] {
      return editor.document().shallowDirtyPages().empty() == deselectFirst && changedShare() > 0.01;
    })) << "the edit is shown, and written into the page when it was deselected first";

    EXPECT_TRUE(tester->sendKey(Key::keyZ, {.control = true}));
    ASSERT_TRUE(waitFor([&] { return editor.undoManager().canRedo() && !editor.undoManager().undoing(); }));
    EXPECT_TRUE(waitFor([&] { return editor.document().shallowDirtyPages().empty() && changedShare() < 0.001; }))
        << "the block is drawn as it was; " << changedShare() << " of it differs";
    close(document);
  }
}

}  // namespace
}  // namespace folivra
