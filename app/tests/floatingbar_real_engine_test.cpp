// The floating bars against the real engine: a colour picked on the bar of
// a selected highlight, a link set to a web address, a link drawn and
// pointed at a page with the link dialog, and a note's comment still being
// typed in its panel are in the saved files; a text block's bar stays with
// it through the undo of a style change made on it.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/light_button.h"
#include "base/src/svg_icon.h"
#include "controls/popup.h"
#include "pdf/src/annotation/annotation.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_insert_session.h"
#include "pdf/src/annotation/annotation_link.h"
#include "pdf/src/bucket.h"
#include "pdf/src/editor.h"
#include "pdf/src/element_type.h"
#include "pdf/src/page.h"
#include "pdf/src/processor.h"
#include "pdf/src/viewport.h"
#include "pdf/src/widgets/document_scroll_view.h"
#include "second_reader.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/key.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"
#include "ui/widgets/text_field.h"
#include "workspace/arena/floatingbar/annotation_floatingbar.h"
#include "workspace/arena/floatingbar/floatingbar_container.h"
#include "workspace/arena/floatingbar/link_actionbar.h"
#include "workspace/arena/floatingbar/location_editing_dialog.h"
#include "workspace/arena/layers/root_layer.h"

namespace folivra {
namespace {

using nlohmann::json;

constexpr std::uint32_t kGreen = 0xFF4CAF50;

class FloatingbarRealEngineTest : public testing::RealEngineFixture {
 protected:
  void SetUp() override {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    MyPopup::capturedPointerEvents().clear();
    testing::startEngineOnce();
  }

  // A copy of the sample, named `name`, in the test's own folder.
  std::string copySample(const char* sample, const char* name) {
    const std::string copy = (folder.path() / name).string();
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / sample, copy);
    return copy;
  }

  // The first annotation of the kind in the document, its page's store loaded.
  template <class Kind = Annotation>
  std::shared_ptr<Kind> firstOfKind(Editor& opened, const ElementTypePtr& kind) {
    for (const auto& page : opened.document().pages()) {
      ui::Future<std::vector<BucketBase::ElementPtr>> loading = page->annotations().elements();
      // Once the document is shown, its replies come through the tester's loop.
      const auto loaded = [&] { return loading.isCompleted(); };
      if (!(tester ? runShown(loaded) : runUntil(loaded))) return nullptr;
      for (const auto& element : loading.value())
        if (element->type() == kind) return std::dynamic_pointer_cast<Kind>(element);
    }
    return nullptr;
  }
  std::shared_ptr<Annotation> firstHighlight(Editor& opened) { return firstOfKind(opened, AnnotationTypes::highlight()); }

  // The document view and the floating bar container, as the work area
  // lays them out, in a window of 800 by 600.
  void show(Editor& opened) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
    Editor* shown = &opened;
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = MyThemeManager::light(),
        .child = ui::Navigator({
            .onGenerateRoute = [shown](const ui::RouteSettings& s) -> std::shared_ptr<ui::Route> {
              return std::make_shared<ui::PageRouteBuilder>(ui::PageRouteBuilder::Args{
                  .settings = s,
                  .pageBuilder = [shown](ui::BuildContext&, ui::Animation<double>&) -> ui::WidgetRef {
                    return ui::Stack({
                        .fit = ui::StackFit::expand,
                        .children = {DocumentScrollView({.editor = shown,
                                                         .layers = {DocumentScrollViewRootLayer(
                                                             {.key = ui::ValueKey("RootLayer"), .editor = shown})}}),
                                     FloatingbarContainer({.key = ui::ValueKey("Container"), .editor = shown})},
                    });
                  },
              });
            },
        }),
    })));
  }

  // Turns both loops and the tester's frames until `done`.
  bool runShown(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      loop.runUntilIdle();
      tester->pump();
      return done();
    });
  }

  // Lets `time` pass on the tester's clock in frames, for the popups' timers.
  void pumpFor(std::chrono::milliseconds time) {
    for (auto passed = std::chrono::milliseconds(0); passed < time; passed += std::chrono::milliseconds(50)) {
      loop.runUntilIdle();
      tester->pump(std::chrono::milliseconds(50));
    }
  }

  // Opens `file` framed in the window with the container over it; `viewport` is its view.
  Editor& openShown(const std::string& file) {
    services.makeViewport = [this](Editor& made, const std::string& state) {
      auto result = PDFViewport::make(made, state);
      viewport = result.get();
      return result;
    };
    Editor& opened = openEditor(file);
    EXPECT_TRUE(runUntil([&] { return opened.loaded(); }));
    EXPECT_TRUE(opened.success());
    show(opened);
    EXPECT_TRUE(runShown([&] { return viewport && viewport->didReceiveFirstFrame(); }));
    return opened;
  }

  // Saves and closes the document and its screen.
  void saveAndClose(Editor& opened, const testing::EngineRelay& relay) {
    ui::Future<bool> saving = opened.save();
    ASSERT_TRUE(runShown([&] { return saving.isCompleted(); }));
    ASSERT_TRUE(saving.value());
    tester->pumpWidget(ui::SizedBox::shrink());
    ui::Future<void> closing = opened.close();
    ASSERT_TRUE(runShown([&] { return closing.isCompleted() && relay.allClosed(); }));
    editor.reset();
    tester.reset();
    viewport = nullptr;
  }

  // Types into a field of the link dialog as the input method would, then presses Enter.
  void typeAndEnter(const char* field, const std::string& text) {
    ui::EditableTextState& editable = *tester->state<ui::TextFieldState>(ui::find::byKey(ui::ValueKey(std::string(field)))).editableText();
    const std::u16string typed = ui::utf8ToUtf16(text);
    editable.updateEditingValue({typed, ui::TextSelection::collapsed(int(typed.size())), ui::TextRange::empty()});
    tester->pump();
    editable.performAction(ui::TextInputAction::done);
    pumpFor(std::chrono::milliseconds(400));
  }

  bool dialogShown() { return tester->any(ui::find::byType<LocationEditingDialog>()); }

  // Selects the link and taps its bar's button; whether its dialog opened.
  bool openLinkDialog(Editor& opened, const std::shared_ptr<AnnotationLink>& link) {
    ui::unawaited(opened.select(link));
    const auto button = ui::ValueKey(std::string(LinkActionbar::kPopupName));
    const bool barShown = runShown([&] {
      return tester->elements(ui::find::byKey(button)).size() == 1 && tester->getRect(ui::find::byKey(button)).top >= 0;
    });
    if (!barShown) return false;
    tester->tap(ui::find::byKey(button));
    pumpFor(std::chrono::milliseconds(300));
    return dialogShown();
  }

  testing::ScratchFolder folder;
  std::unique_ptr<ui::WidgetTester> tester;
  PDFViewport* viewport = nullptr;
};

TEST_F(FloatingbarRealEngineTest, AGreenDotPickedOnAHighlightsBarIsInTheSavedFile) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("annotated_pdf.pdf", "annotated.pdf");

  Editor& first = openShown(file);
  std::shared_ptr<Annotation> highlight = firstHighlight(first);
  ASSERT_NE(highlight, nullptr);
  const std::int64_t id = highlight->id();
  ASSERT_NE(highlight->attributes().color(), kGreen);

  ui::unawaited(first.select(highlight));
  const auto dot = ui::ValueKey("dot-" + std::to_string(kGreen));
  // The container measures a new bar on a copy off screen first: wait for
  // the one shown.
  ASSERT_TRUE(runShown([&] {
    return tester->elements(ui::find::byKey(dot)).size() == 1 && tester->getRect(ui::find::byKey(dot)).top >= 0;
  }));
  tester->tap(ui::find::byKey(dot));
  ASSERT_TRUE(runShown([&] {
    return tester->elements(ui::find::byKey(dot)).size() == 1 &&
           tester->widget<LightButton>(ui::find::byKey(dot)).args.selected;
  }));
  // The engine has taken the change before the save.
  ASSERT_TRUE(runShown([&] { return first.document().dirty(); }));
  saveAndClose(first, relay);

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  std::shared_ptr<Annotation> saved = firstHighlight(reopened);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->id(), id);
  EXPECT_EQ(saved->attributes().color(), kGreen);
  ui::Future<void> closingAgain = reopened.close();
  ASSERT_TRUE(runUntil([&] { return closingAgain.isCompleted() && relay.allClosed(); }));
  editor.reset();
}

TEST_F(FloatingbarRealEngineTest, ALinkSetToAWebAddressInItsDialogIsInTheSavedFile) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("libre-office-link.pdf", "linked.pdf");
  const std::string address = "https://example.org/moved";

  Editor& first = openShown(file);
  std::shared_ptr<AnnotationLink> link = firstOfKind<AnnotationLink>(first, AnnotationTypes::link());
  ASSERT_NE(link, nullptr);
  const std::int64_t id = link->id();
  ASSERT_NE(link->uri(), address);

  ASSERT_TRUE(openLinkDialog(first, link));
  if (!link->isWebLink()) {
    tester->tap(ui::find::byKey(ui::ValueKey(std::string("Link to Web"))));
    pumpFor(std::chrono::milliseconds(100));
  }
  typeAndEnter("LinkAddressField", address);
  ASSERT_FALSE(dialogShown());
  ASSERT_TRUE(runShown([&] { return first.document().dirty(); }));
  saveAndClose(first, relay);

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  std::shared_ptr<AnnotationLink> saved = firstOfKind<AnnotationLink>(reopened, AnnotationTypes::link());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->id(), id);
  EXPECT_TRUE(saved->isWebLink());
  EXPECT_EQ(saved->uri(), address);
  ui::Future<void> closing = reopened.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
  editor.reset();
}

// Pointing a web link at a page in its dialog is one undo step: undone, the
// saved file holds the web address again; redone, the page.
TEST_F(FloatingbarRealEngineTest, ALinksNewDestinationIsOneUndoStep) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("libre-office-link.pdf", "linked.pdf");
  const auto fileHolds = [&](const std::string& text) {
    return second_reader::run({"qpdf", "--qdf", "--object-streams=disable", file, "-"}).out.find(text) !=
           std::string::npos;
  };
  const std::string oldAddress = "/URI (https://martin-thoma.com/)";
  ASSERT_TRUE(fileHolds(oldAddress));

  for (const bool redone : {false, true}) {
    SCOPED_TRACE(redone ? "undone and redone" : "undone");
    Editor& opened = openShown(file);
    std::shared_ptr<AnnotationLink> link = firstOfKind<AnnotationLink>(opened, AnnotationTypes::link());
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(link->isWebLink());
    const std::optional<std::string> address = link->uri();
    ASSERT_TRUE(openLinkDialog(opened, link));
    tester->tap(ui::find::byKey(ui::ValueKey(std::string("Link to Page"))));
    pumpFor(std::chrono::milliseconds(100));
    typeAndEnter("LinkPageField", "1");
    ASSERT_FALSE(dialogShown());
    ASSERT_TRUE(runShown([&] { return opened.document().dirty(); }));
    ASSERT_FALSE(link->isWebLink());

    opened.undo();
    ASSERT_TRUE(runShown([&] { return link->isWebLink(); }));
    EXPECT_EQ(link->uri(), address);
    if (redone) {
      opened.redo();
      ASSERT_TRUE(runShown([&] { return link->destination().has_value(); }));
      EXPECT_EQ(link->destination()->page, 0);
    }
    saveAndClose(opened, relay);
    EXPECT_EQ(second_reader::qpdfProblems(file), "");
    EXPECT_EQ(fileHolds(oldAddress), !redone);
    EXPECT_EQ(fileHolds("/GoTo"), redone);
  }
}

TEST_F(FloatingbarRealEngineTest, ALinkDrawnAndPointedAtPageTwoInItsDialogIsInTheSavedFile) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("pdflatex-4-pages.pdf", "pages.pdf");

  Editor& first = openShown(file);
  first.setMode(first.contentMode());
  pumpFor(Editor::kModeSwitchDelay + Editor::kInsertSessionGuard);
  first.contentMode().setActiveType(AnnotationTypes::link());
  auto& store = static_cast<AnnotationBucket&>(first.getPageAtIndex(0)->annotations());
  auto session = std::dynamic_pointer_cast<AnnotationInsertSession>(store.createInsertSession());
  ASSERT_TRUE(first.openNewInsertSession(session));
  const PDFPage& page = *first.getPageAtIndex(0);
  auto at = [&](ui::Offset point) { return viewport->pageToViewportRect(ui::Rect::fromLTWH(point.dx, point.dy, 0, 0), page).topLeft(); };
  auto pointer = [](ui::PointerEventType type, ui::Offset position) {
    ui::PointerEvent event;
    event.type = type;
    event.buttons = ui::kPrimaryButton;
    event.position = event.localPosition = position;
    return event;
  };
  session->push(pointer(ui::PointerEventType::down, at({100, 100})));
  session->push(pointer(ui::PointerEventType::move, at({200, 120})));
  session->push(pointer(ui::PointerEventType::up, at({300, 140})));
  // The new link is selected for editing: its bar opens the dialog by itself.
  ASSERT_TRUE(runShown([&] {
    auto selected = first.selectedElement();
    return !first.currentInsertSession() && selected && selected->type() == AnnotationTypes::link() &&
           selected->isEditing();
  }));
  auto link = std::dynamic_pointer_cast<AnnotationLink>(first.selectedElement());
  ASSERT_NE(link, nullptr);
  const ui::Rect drawn = link->rect();
  ASSERT_TRUE(runShown([&] { return tester->any(ui::find::byType<LinkActionbar>()); }));
  for (int turn = 0; turn < 20 && !dialogShown(); ++turn) pumpFor(std::chrono::milliseconds(50));
  ASSERT_TRUE(dialogShown());
  typeAndEnter("LinkPageField", "2");
  ASSERT_FALSE(dialogShown());
  // The engine takes the change before the save that follows it on the channel.
  ASSERT_TRUE(runShown([&] { return first.document().dirty(); }));
  saveAndClose(first, relay);

  Editor& reopened = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return reopened.loaded(); }));
  ASSERT_TRUE(reopened.success());
  // The document's own links may come first: the drawn one is the one to page 2.
  ui::Future<std::vector<BucketBase::ElementPtr>> loading = reopened.getPageAtIndex(0)->annotations().elements();
  ASSERT_TRUE(runUntil([&] { return loading.isCompleted(); }));
  int toPageTwo = 0;
  for (const auto& element : loading.value()) {
    auto saved = std::dynamic_pointer_cast<AnnotationLink>(element);
    if (!saved || !saved->destination() || saved->destination()->page != 1) continue;
    ++toPageTwo;
    EXPECT_TRUE(saved->destination()->fit);
    EXPECT_LT(std::abs(saved->rect().left - drawn.left), 1);
  }
  EXPECT_EQ(toPageTwo, 1);
  ui::Future<void> closing = reopened.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
  editor.reset();
}

// The comment is written into the note when its panel goes, which comes only
// after the save or the close has looked at the document.
TEST_F(FloatingbarRealEngineTest, ACommentStillBeingTypedInANotesPanelIsSavedAndCountsAsAChange) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("annotated_pdf.pdf", "noted.pdf");
  // Selects the document's note and types the comment into its panel, the field keeping the focus.
  auto typeIntoNote = [&](Editor& opened, const std::string& comment) {
    std::shared_ptr<Annotation> note = firstOfKind(opened, AnnotationTypes::note());
    ASSERT_NE(note, nullptr);
    ui::unawaited(opened.select(note));
    const auto field = ui::find::byKey(ui::ValueKey(std::string("NoteComment")));
    ASSERT_TRUE(
        runShown([&] { return tester->elements(field).size() == 1 && tester->getRect(field).top >= 0; }));
    EXPECT_FALSE(opened.selectedElementHoldsEdits()) << "the comment as read is no change";
    const std::u16string typed = ui::utf8ToUtf16(comment);
    tester->state<ui::TextFieldState>(field).editableText()->updateEditingValue(
        {typed, ui::TextSelection::collapsed(int(typed.size())), ui::TextRange::empty()});
    tester->pump();
    ASSERT_FALSE(opened.document().dirty());
    // What lets Save run on it.
    ASSERT_TRUE(opened.selectedElementHoldsEdits());
  };

  // A save while the panel is open writes the comment.
  Editor& first = openShown(file);
  ASSERT_NO_FATAL_FAILURE(typeIntoNote(first, "Saved while typing"));
  ASSERT_NO_FATAL_FAILURE(saveAndClose(first, relay));
  const std::string objects = second_reader::run({"qpdf", "--json", "--json-key=qpdf", file}).out;
  EXPECT_NE(objects.find("Saved while typing"), std::string::npos);
  EXPECT_EQ(second_reader::qpdfProblems(file), "");

  // A close asks the selected element for what it holds before it decides
  // whether there is anything to save.
  Editor& second = openShown(file);
  ASSERT_NO_FATAL_FAILURE(typeIntoNote(second, "Typed before closing"));
  ui::Future<void> sending = second.sendSelectedElementEdits();
  ASSERT_TRUE(runShown([&] { return sending.isCompleted(); }));
  // The close reads it then and there.
  ASSERT_TRUE(second.document().dirty());
  ASSERT_NO_FATAL_FAILURE(saveAndClose(second, relay));
  EXPECT_NE(second_reader::run({"qpdf", "--json", "--json-key=qpdf", file}).out.find("Typed before closing"),
            std::string::npos);
}

// A style change made on the bar of a selected text block and then undone
// or redone leaves the block selected with its bar, showing the style the
// block has again.
TEST_F(FloatingbarRealEngineTest, ATextBlocksBarStaysWithTheBlockThroughTheUndoAndRedoOfItsStyleChange) {
  testing::EngineRelay relay(messengers, host);
  const std::string file = copySample("minimal-document.pdf", "minimal.pdf");
  // The bar shows once the engine's face list is there.
  Processor::resetForTesting();
  ui::Future<void> processor = Processor::instance().init();
  ASSERT_TRUE(runUntil([&] { return processor.isCompleted(); }));

  Editor& opened = openShown(file);
  opened.setMode(opened.contentMode());
  pumpFor(Editor::kModeSwitchDelay);
  ui::Future<std::vector<BucketBase::ElementPtr>> loading = opened.getPageAtIndex(0)->contents().elements();
  ASSERT_TRUE(runShown([&] { return loading.isCompleted(); }));
  // The paragraph at the top of the page, in view.
  std::shared_ptr<PDFElement> block;
  for (const auto& element : loading.value())
    if (!block && element->type() == ContentTypes::text()) block = element;
  ASSERT_NE(block, nullptr);
  ui::unawaited(opened.select(block));

  // The bar shown (not its copy measured off screen), with `pressed` the
  // alignment button shown pressed.
  auto barShowsPressed = [&](const std::string& pressed) {
    const auto button = ui::find::byKey(ui::ValueKey("FLTB.Para.Align." + pressed));
    return tester->elements(button).size() == 1 && tester->getRect(button).top >= 0 &&
           tester->widget<ui::DecoratedBox>(button).decoration.color.has_value();
  };
  ASSERT_TRUE(runShown([&] { return barShowsPressed("start"); }));
  tester->tap(ui::find::byKey(ui::ValueKey(std::string("FLTB.Para.Align.center"))));
  ASSERT_TRUE(runShown([&] { return barShowsPressed("center") && opened.document().dirty(); }));

  opened.undo();
  EXPECT_TRUE(runShown([&] { return barShowsPressed("start"); }));
  opened.redo();
  EXPECT_TRUE(runShown([&] { return barShowsPressed("center"); }));
  EXPECT_EQ(opened.selectedElement(), block);

  tester->pumpWidget(ui::SizedBox::shrink());
  ui::Future<void> closing = opened.close();
  ASSERT_TRUE(runShown([&] { return closing.isCompleted(); }));
  ui::Future<void> closingProcessor = Processor::instance().close();
  ASSERT_TRUE(runShown([&] { return closingProcessor.isCompleted() && relay.allClosed(); }));
  editor.reset();
}

}  // namespace
}  // namespace folivra
