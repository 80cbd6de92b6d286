#include <gtest/gtest.h>

#include <filesystem>


#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/dummy_text_box.h"
#include "pdf/src/outline.h"
#include "pdf/src/page.h"
#include "pdf/src/viewport.h"
#include "pdf/src/viewport_geometry.h"
#include "second_reader.h"
#include "tests/support/fake_outline_node.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "test_paths.h"
#include "ui/services/qt_input_method.h"
#include "ui/widgets/focus_manager.h"

// Qt last: its keyword macros (slots) would break the headers above.
#include <QtGui/QInputMethodEvent>

namespace folivra {
namespace {

using nlohmann::json;

class RealEngineTest : public testing::RealEngineFixture {
 protected:
  // The editors opened from now on get the real viewport.
  void useRealViewport() {
    services.makeViewport = [this](Editor& made, const std::string& state) {
      auto result = PDFViewport::make(made, state);
      viewport = result.get();
      return result;
    };
  }

  PDFViewport* viewport = nullptr;
};
using testing::EngineRelay;
using testing::startEngineOnce;

TEST_F(RealEngineTest, LoadsAFourPageDocument) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();

  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  EXPECT_TRUE(editor.success());
  ASSERT_EQ(editor.document().pages().size(), 4u);
  EXPECT_GT(editor.document().documentId(), 0);
  EXPECT_FALSE(editor.document().dirty());
  const auto& pages = editor.document().pages();
  EXPECT_LT(pages[0]->rect().top, pages[1]->rect().top);
  EXPECT_GT(pages[0]->rect().width(), 0);

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

TEST_F(RealEngineTest, FramesAfterAZoomShowTheViewportsPosition) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();
  Editor& editor = openEditor(file);
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));

  // Wider than the view, then narrower (centred).
  for (double zoom : {1.5, 0.5}) {
    viewport->setZoom(zoom);
    viewport->scrollBy({0, 300});
    const ui::Offset position = viewport->position();
    ASSERT_TRUE(runUntil([&] {
      const ViewportFrame& f = viewport->frame();
      return f.zoom == zoom && f.position.dy == position.dy;
    })) << zoom;
    const ViewportFrame& f = viewport->frame();
    EXPECT_EQ(f.position + f.space, position) << zoom;
    EXPECT_DOUBLE_EQ(f.space.dx, viewport->spaceOnTopLeft().dx) << zoom;
    const PDFPage& page = *editor.document().pages()[1];
    const ui::Rect paper = kPageInsets.deflateRect(ui::Rect::fromOffsetSize({}, page.rect().size()));
    const ui::Rect shown = viewport->pageToViewportRect(paper, page);
    const ui::Rect local = viewport->getPageScreenRect(1);
    EXPECT_NEAR(shown.left, local.left, 1e-9) << zoom;
    EXPECT_NEAR(shown.top, local.top, 1e-9) << zoom;
  }

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

TEST_F(RealEngineTest, ReopenedInTwoUpWithFitWidthTheRowFillsTheView) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  std::string file = (std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string();
  editor = makeEditor(DocumentInitialParams::fromURI(URI{file, ""}));
  ui::unawaited(editor->load(R"({"zoom": 0.5, "position": [0, 0], "fit": "fitWidth", "twoUpView": true})"));
  ASSERT_TRUE(runUntil([&] { return editor->loaded(); }));
  ASSERT_NE(viewport, nullptr);
  const Document& document = editor->document();
  const double oneUpWidth = document.width();
  viewport->resize({800, 600}, 1);

  // The engine lays the pages out two to a row, and the fitting follows it.
  ASSERT_TRUE(runUntil([&] {
    return document.width() > 1.5 * oneUpWidth && viewport->didReceiveFirstFrame() &&
           viewport->frame().zoom == 800 / document.width();
  }));
  EXPECT_DOUBLE_EQ(viewport->zoom(), 800 / document.width());
  EXPECT_EQ(viewport->fittingType(), FittingType::fitWidth);
  EXPECT_EQ(viewport->position(), ui::Offset{});

  ui::Future<void> closing = editor->close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

// A password change on a locked file is written to the copy its Save As
// chose: the save answers true, and readers other than the engine open the
// copy with the new password only, the locked file left as it was. A change
// given back leaves an unchanged document unchanged, and the next edit still
// shows.
TEST_F(RealEngineTest, APasswordChangeOnALockedFileIsWrittenToTheSaveAsCopyOrGivenBack) {
  ASSERT_EQ(second_reader::missingTools(), "");
  startEngineOnce();
  EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const std::filesystem::path locked = folder.path() / "locked.pdf";
  const std::filesystem::path copy = folder.path() / "copy.pdf";
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf", locked);
  const std::string original = testing::readTextFile(locked);
  host.reply("/File.IsWritableFile", json{{"writable", false}});
  Editor& editor = openEditor(locked.string());
  Document& document = editor.document();
  ASSERT_TRUE(runUntil([&] { return editor.loaded() && document.locked(); }));

  const auto setPassword = [&](const std::string& password) {
    ui::Future<SetPasswordResult> set = document.setPassword(password);
    EXPECT_TRUE(runUntil([&] { return set.isCompleted(); }));
    EXPECT_TRUE(set.value());
  };
  setPassword("secret");
  EXPECT_TRUE(document.dirty());
  setPassword("");
  EXPECT_FALSE(document.dirty()) << "given back";
  document.setMetaEntries({{"Title", "Edited"}});
  EXPECT_TRUE(runUntil([&] { return document.dirty(); })) << "an edit after it";

  setPassword("secret");
  alerts->answer = true;
  workspace->saveAsRun = [&](Editor& asked) { return asked.save(copy.string()); };
  ui::Future<bool> saved = editor.save();
  ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
  EXPECT_TRUE(saved.value());
  EXPECT_EQ(document.uri(), (URI{copy.string(), "secret"}));
  EXPECT_FALSE(document.dirty());
  EXPECT_EQ(second_reader::popplerPageCount(copy.string(), "secret"), 4);
  EXPECT_EQ(second_reader::popplerPageCount(copy.string()), -1);
  EXPECT_EQ(second_reader::qpdfProblems(copy.string(), "secret"), "");
  EXPECT_EQ(second_reader::popplerInfoEntry(copy.string(), "Title", "secret"), "Edited");
  EXPECT_EQ(testing::readTextFile(locked), original);

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

// Another program made the file read-only while its document was open:
// Save asks the host again, finds the file locked and offers Save As, so
// the file keeps its bytes and the document its change. Writable again,
// the file is saved in place.
TEST_F(RealEngineTest, AFileMadeReadOnlyWhileOpenIsLockedWhenSaved) {
  namespace fs = std::filesystem;
  ASSERT_EQ(second_reader::missingTools(), "");
  startEngineOnce();
  EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const fs::path file = folder.path() / "report.pdf";
  fs::copy_file(fs::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf", file);
  const auto setWritable = [&](bool writable) {
    fs::permissions(file, fs::perms::owner_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
    host.reply("/File.IsWritableFile", json{{"writable", writable}});  // what the host finds
  };
  setWritable(true);
  Editor& editor = openEditor(file.string());
  Document& document = editor.document();
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));
  document.setMetaEntries({{"Title", "Edited"}});
  ASSERT_TRUE(runUntil([&] { return document.dirty(); }));
  const std::string original = testing::readTextFile(file);

  setWritable(false);
  alerts->answer = false;
  ui::Future<bool> saved = editor.save();
  ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
  EXPECT_FALSE(saved.value());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].id, "save_locked_prompt");
  EXPECT_TRUE(document.locked());
  EXPECT_TRUE(document.dirty());
  EXPECT_EQ(testing::readTextFile(file), original);

  setWritable(true);
  saved = editor.save();
  ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
  EXPECT_TRUE(saved.value());
  EXPECT_FALSE(document.locked());
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), "Title"), "Edited");

  // A file moved away meanwhile, which the host reports unwritable as it
  // reports any missing file, is written anew where it was, unasked.
  fs::rename(file, folder.path() / "moved.pdf");
  host.reply("/File.IsWritableFile", json{{"writable", false}});
  document.setMetaEntries({{"Title", "Written anew"}});
  ASSERT_TRUE(runUntil([&] { return document.dirty(); }));
  saved = editor.save();
  ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
  EXPECT_TRUE(saved.value());
  EXPECT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(second_reader::popplerInfoEntry(file.string(), "Title"), "Written anew");

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

// Save As writes the path the save panel gave: a name that ends in a blank
// is a file of its own, and the file named without the blank, which the
// panel never asked about, keeps its bytes.
TEST_F(RealEngineTest, SaveAsToANameEndingInABlankLeavesTheFileWithoutIt) {
  namespace fs = std::filesystem;
  ASSERT_EQ(second_reader::missingTools(), "");
  startEngineOnce();
  EngineRelay relay(messengers, host);
  testing::ScratchFolder folder;
  const fs::path kept = folder.path() / "report.pdf";
  const fs::path chosen = folder.path() / "report.pdf ";
  fs::copy_file(fs::path(test_paths::samplePdfs()) / "minimal-document.pdf", kept);
  const std::string original = testing::readTextFile(kept);
  Editor& editor = openEditor((fs::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf").string());
  ASSERT_TRUE(runUntil([&] { return editor.loaded(); }));

  ui::Future<bool> saved = editor.save(chosen.string());
  ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
  EXPECT_TRUE(saved.value());
  EXPECT_EQ(editor.document().uri().url, chosen.string());
  EXPECT_EQ(testing::readTextFile(kept), original);
  EXPECT_EQ(second_reader::qpdfProblems(chosen.string()), "");
  EXPECT_EQ(second_reader::popplerPageCount(chosen.string()), 4);

  ui::Future<void> closing = editor.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

// An outline edit reaches the engine only with the next save, so the
// engine's "clean" does not cover it: neither a password change given back
// after its save did not happen (the Save As given up, the locked file's
// prompt cancelled), nor a new page layout, nor a save that wrote the
// outline before the edit was made may leave the document unchanged, or
// closing the tab would drop the edit without asking.
TEST_F(RealEngineTest, AnOutlineEditStaysUnsavedWhateverTheEngineSaysOfItsOwnChanges) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  enum class Then { saveAsGivenUp, lockedPromptCancelled, twoUpLayout, editedWhileSaving };
  for (Then then : {Then::saveAsGivenUp, Then::lockedPromptCancelled, Then::twoUpLayout, Then::editedWhileSaving}) {
    SCOPED_TRACE(static_cast<int>(then));
    testing::ScratchFolder folder;
    const std::filesystem::path locked = folder.path() / "locked.pdf";
    std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-outline.pdf", locked);
    const bool writable = then == Then::editedWhileSaving;
    host.reply("/File.IsWritableFile", json{{"writable", writable}});
    Editor& editor = openEditor(locked.string());
    Document& document = editor.document();
    ASSERT_TRUE(runUntil([&] { return editor.loaded() && document.locked() != writable; }));
    OutlineManager& outline = *editor.outlineManager();
    ui::unawaited(outline.ensureLoaded());
    ASSERT_TRUE(runUntil([&] { return outline.isLoaded(); }));
    auto root = testing::FakeOutlineNode::tree(outline, outline.root());
    root->children.at(0)->data.title = "Renamed";
    outline.onOutlineViewDirty(root);
    ASSERT_TRUE(document.dirty());

    if (then == Then::editedWhileSaving) {
      // A hook that runs after the outline's: the edit comes once the
      // outline has been handed over for this save.
      document.addSaveHook([&] {
        root->children.at(0)->data.title = "Renamed again";
        outline.onOutlineViewDirty(root);
        return ui::Future<bool>::fromValue(true);
      });
      ui::Future<bool> saved = editor.save();
      ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
      EXPECT_TRUE(saved.value());
    } else if (then == Then::twoUpLayout) {
      ASSERT_NE(viewport, nullptr);
      viewport->resize({800, 600}, 1);
      const int before = document.pagesVersion().value();
      viewport->setTwoUpView(true);
      ASSERT_TRUE(runUntil([&] { return document.pagesVersion().value() > before; }));
    } else {
      const auto setPassword = [&](const std::string& password) {
        ui::Future<SetPasswordResult> set = document.setPassword(password);
        ASSERT_TRUE(runUntil([&] { return set.isCompleted(); }));
        ASSERT_TRUE(set.value());
      };
      setPassword("secret");
      alerts->answer = then == Then::saveAsGivenUp;
      workspace->saveAsRun = [](Editor&) { return ui::Future<bool>::fromValue(false); };
      ui::Future<bool> saved = editor.save();
      ASSERT_TRUE(runUntil([&] { return saved.isCompleted(); }));
      EXPECT_FALSE(saved.value());
      setPassword("");  // what the password dialog's Cancel sends
    }
    EXPECT_TRUE(document.dirty()) << "the outline edit is still unsaved";

    ui::Future<void> closing = editor.close();
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted(); }));
  }
  ASSERT_TRUE(runUntil([&] { return relay.allClosed(); }));
}

// The engine cannot save yet: the text is read back from the field, and
// Tab's commit shows as the document's changed state.
TEST_F(RealEngineTest, TextTypedAndComposedReachesAFormFieldThatAClickFocused) {
  startEngineOnce();
  EngineRelay relay(messengers, host);
  useRealViewport();
  struct InputMethod {
    InputMethod() { ui::TextInput::setPlatform(&platform); }
    ~InputMethod() { ui::TextInput::setPlatform(nullptr); }
    ui::QtTextInputPlatform platform;
  } inputMethod;
  testing::ScratchFolder scratch;
  const std::filesystem::path file = scratch.path() / "form.pdf";
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "libreoffice-form.pdf", file);

  // At zoom 1 from the top, the "first name" field lies 161 by 127 points
  // from the page's corner, in a slot inset 5 by 3.
  editor = makeEditor(DocumentInitialParams::fromURI(URI{file.string(), ""}));
  ui::unawaited(editor->load(R"({"zoom": 1, "position": [0, 0], "fit": "none", "twoUpView": false})"));
  ASSERT_TRUE(runUntil([&] { return editor->loaded(); }));
  ASSERT_NE(viewport, nullptr);
  viewport->resize({800, 600}, 1);
  ASSERT_TRUE(runUntil([&] { return viewport->didReceiveFirstFrame(); }));
  ui::PointerEvent click;
  click.localPosition = click.position = {5 + 161 * 4.0 / 3, 3 + 127 * 4.0 / 3};
  for (auto [type, buttons] :
       {std::pair{ui::PointerEventType::down, ui::kPrimaryButton}, std::pair{ui::PointerEventType::up, 0}}) {
    click.type = type;
    click.buttons = buttons;
    click.timeStamp += std::chrono::milliseconds(50);
    editor->handlePointerEvent(click);
  }
  ASSERT_TRUE(runUntil([&] { return editor->isFormTextFieldFocused(); }));
  ASSERT_TRUE(editor->dummyTextBox().hasInputConnection());

  // The typing replaces the field's sample text.
  auto fieldText = [&] {
    ui::unawaited(editor->channel()->send(json{{"_name", "selectAll"}}));
    ui::Future<NativeMessagePtr> copied = editor->channel()->post(json{{"_name", "/Form.Copy"}});
    return runUntil([&] { return copied.isCompleted(); }) ? (*copied.value())["text"] : json();
  };
  EXPECT_EQ(fieldText(), "Alice");
  for (auto [preedit, commit] : {std::pair{"", "An"}, std::pair{"e", "é"}, std::pair{"にほん", "日本"}}) {
    if (*preedit) {
      QInputMethodEvent composing(QString::fromUtf8(preedit), {});
      inputMethod.platform.handleInputMethodEvent(composing);
    }
    QInputMethodEvent committing;
    committing.setCommitString(QString::fromUtf8(commit));
    inputMethod.platform.handleInputMethodEvent(committing);
  }
  EXPECT_EQ(fieldText(), "Ané日本");

  ui::FocusScopeNode& scope = editor->focusNode();
  for (ui::KeyEventType type : {ui::KeyEventType::down, ui::KeyEventType::up})
    scope.onKeyEvent(scope, {.type = type, .logicalKey = ui::LogicalKeyboardKey::tab});
  EXPECT_TRUE(runUntil([&] { return editor->document().dirty(); })) << "Tab commits the field";

  ui::Future<void> closing = editor->close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
}

}  // namespace
}  // namespace folivra
