#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pdf/src/content/content_bucket.h"
#include "pdf/src/content/content_text.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/para/para.h"
#include "pdf/src/viewport.h"
#include "prefs.h"
#include "second_reader.h"
#include "tabs/tab_model.h"
#include "tests/support/pdf_objects.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "workspace/workspace.h"
#include "test_paths.h"

namespace folivra {
namespace {

using nlohmann::json;

// The file system's name of the application's attribute `key`.
std::string userAttribute(const std::string& key) { return "user." + key; }

std::optional<std::string> readAttribute(const std::string& path, const std::string& key) {
  char value[4096];
  ssize_t length = ::getxattr(path.c_str(), userAttribute(key).c_str(), value, sizeof value);
  if (length < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(length));
}

class WorkspaceRealEngineTest : public testing::RealEngineFixture {
 protected:
  WorkspaceRealEngineTest() {
    // The host's attribute service, on the real files.
    host.reply("/File.GetXAttr", [](const json& request) {
      std::optional<std::string> value = readAttribute(request["url"].get<std::string>(), request["key"].get<std::string>());
      return json{{"value", value.value_or("")}};
    });
    host.reply("/File.SetXAttr", [](const json& request) {
      const std::string path = request["url"].get<std::string>();
      const std::string key = userAttribute(request["key"].get<std::string>());
      const std::string value = request["value"].get<std::string>();
      ::setxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0);
      return json::object();
    });
    // The workspace's own viewport and the attributes through System.
    services.makeViewport = nullptr;
    environment.editorServices = services;
  }

  std::shared_ptr<EditorWorkspace> openWorkspace(const std::string& file) {
    auto workspace =
        std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{file, ""}), json::object(), environment);
    ui::unawaited(workspace->ensureLoaded());
    EXPECT_TRUE(runUntil([&] { return workspace->editor().loaded(); }));
    EXPECT_TRUE(workspace->success());
    return workspace;
  }

  void close(EditorWorkspace& workspace, const testing::EngineRelay& relay) {
    ui::Future<bool> closing = workspace.willClose(TabCloseDisposition::discardChanges);
    ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
    EXPECT_TRUE(closing.value());
  }

  // A one-page file showing `content`, with Helvetica as /F1.
  static void writeTextPage(const std::filesystem::path& file, const std::string& content) {
    testing::writePdfObjects(
        file,
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 "
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
  }

  // The page's last text block, selected in the content mode and loaded
  // with `text`, being edited.
  std::shared_ptr<ContentText> startEditingBlock(Editor& opened, const std::u16string& text) {
    opened.setMode(opened.contentMode());
    loop.advance(Editor::kModeSwitchDelay);
    auto& store = static_cast<ContentBucket&>(opened.getPageAtIndex(0)->contents());
    ui::Future<std::vector<BucketBase::ElementPtr>> loading = store.elements();
    EXPECT_TRUE(runUntil([&] { return loading.isCompleted(); }));
    if (!loading.isCompleted()) return nullptr;
    std::shared_ptr<ContentText> block;
    for (const BucketBase::ElementPtr& element : loading.value())
      if (auto found = std::dynamic_pointer_cast<ContentText>(element)) block = found;
    EXPECT_NE(block, nullptr);
    if (!block) return nullptr;
    ui::Future<void> selecting = opened.select(block);
    EXPECT_TRUE(
        runUntil([&] { return selecting.isCompleted() && block->paragraph().currentText() == text; }));
    opened.startEditSelectedElement();
    return block;
  }

  WorkspaceEnvironment environment;
};

// Types `words` at the caret as an input method does when the keys come
// fast: it keeps its own text and caret, and each key lands before the
// engine took the one before.
void typeFast(Para& para, const std::u16string& words) {
  std::u16string text = para.value().text;
  int caret = para.selection().baseOffset;
  for (char16_t unit : words) {
    para.updateWithTextEditingDelta(
        ui::TextEditingDeltaInsertion{text, std::u16string(1, unit), caret,
                                      ui::TextSelection::collapsed(caret + 1), ui::TextRange::empty()},
        TextEditingDeltaSource::ime);
    text.insert(text.begin() + caret, unit);
    ++caret;
  }
}

TEST_F(WorkspaceRealEngineTest, TheViewportIsKeptInTheFilesAttributeBetweenOpenings) {
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "report.pdf").string();
  std::filesystem::copy_file(std::filesystem::path(test_paths::samplePdfs()) / "pdflatex-4-pages.pdf", file);
  if (::setxattr(file.c_str(), "user.probe", "", 0, 0) != 0)
    GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);

  auto first = openWorkspace(file);
  ASSERT_NE(first->viewport(), nullptr);
  first->viewport()->resize({800, 600}, 1);
  first->setZoom(1.5);
  first->scrollPageDown();
  const json shown = first->viewport()->state().toJSON();
  close(*first, relay);

  std::optional<std::string> stored = readAttribute(file, "folivra.mac.viewport");
  ASSERT_TRUE(stored);
  EXPECT_EQ(json::parse(*stored), shown);

  auto second = openWorkspace(file);
  EXPECT_EQ(json::parse(second->editor().initialViewportState()), shown);
  EXPECT_DOUBLE_EQ(second->zoom(), 1.5);
  close(*second, relay);
}

// Another program writes a document of its own over the open file, in
// place. The tab, which has no changes, shows the file as it is now once it
// draws a page it had not drawn, instead of that program's bytes read
// through the old document's structure.
TEST_F(WorkspaceRealEngineTest, ACleanTabShowsTheFileAnotherProgramWroteOverIt) {
  const std::filesystem::path samples = test_paths::samplePdfs();
  if (!std::filesystem::exists(samples / "pdflatex-4-pages.pdf")) GTEST_SKIP() << "no sample PDFs";
  testing::ScratchFolder folder;
  const std::string file = (folder.path() / "report.pdf").string();
  std::filesystem::copy_file(samples / "pdflatex-4-pages.pdf", file);
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  environment.fileState = [](std::string) { return ui::Future<std::string>::fromValue("as written"); };
  {
    TabModelEnvironment tabs;
    tabs.workspaces.withURL = [this](const std::string& url, const json& state) -> WorkspacePtr {
      return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{url, ""}), state,
                                               environment);
    };
    tabs.isWindowClosing = [] { return false; };
    TabModel model({}, json::array({{{"type", "workspace"}, {"url", file}, {"selected", true}}}),
                   std::move(tabs));
    auto tab = std::dynamic_pointer_cast<EditorWorkspace>(model.tabs()[0]);
    ASSERT_TRUE(tab);
    ui::unawaited(tab->ensureLoaded());
    ASSERT_TRUE(runUntil([&] { return tab->editor().loaded(); }));
    ASSERT_EQ(tab->editor().document().pages().size(), 4u);
    ASSERT_NE(tab->viewport(), nullptr);
    tab->viewport()->resize({800, 600}, 1);
    loop.runUntilIdle();

    std::ifstream in(samples / "minimal-document.pdf", std::ios::binary);
    const std::string other((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << other;
    tab->jumpToLastPage();
    ASSERT_TRUE(runUntil([&] { return tab->editor().document().fileChangedNotifier().value(); }));
    // The file is looked at again a while later, to be sure nobody is
    // still writing it; here it has stayed as written.
    loop.advance(std::chrono::seconds(1));
    ASSERT_TRUE(runUntil([&] { return model.tabs()[0] != tab; }));
    auto fresh = std::dynamic_pointer_cast<EditorWorkspace>(model.tabs()[0]);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->url(), file);
    ui::unawaited(fresh->ensureLoaded());
    ASSERT_TRUE(runUntil([&] { return fresh->editor().loaded(); }));
    EXPECT_EQ(fresh->editor().document().pages().size(), 1u);
    tab.reset();
    close(*fresh, relay);
  }
  Prefs::resetForTesting();
}

// Typing into a text block and closing the tab at once, before the engine
// has heard of the typing: the tab still asks about the changes, and saving
// writes the typed words into the file.
TEST_F(WorkspaceRealEngineTest, ClosingRightAfterTypingIntoATextBlockAsksAndSavesTheTyping) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::ScratchFolder folder;
  const std::filesystem::path file = folder.path() / "typed.pdf";
  writeTextPage(file, "BT /F1 24 Tf 72 720 Td (Alpha line here) Tj ET");
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  std::vector<std::string> prompted;
  environment.hasRootContext = [] { return true; };
  environment.savePrompt = [&prompted](std::string name) {
    prompted.push_back(name);
    return ui::Future<TabCloseDisposition>::fromValue(TabCloseDisposition::save);
  };

  auto workspace = openWorkspace(file.string());
  std::shared_ptr<ContentText> block = startEditingBlock(workspace->editor(), u"Alpha line here");
  ASSERT_NE(block, nullptr);
  auto& para = dynamic_cast<Para&>(block->paragraph());
  para.updateWithTextEditingDelta(
      ui::TextEditingDeltaReplacement{
          u"Alpha line here", u"Zulu", {0, 5}, ui::TextSelection::collapsed(4), ui::TextRange::empty()},
      TextEditingDeltaSource::action);

  // No turn of the loop in between: the engine has not seen the typing yet.
  ui::Future<TabCloseDisposition> asking = workspace->shouldClose();
  ASSERT_TRUE(runUntil([&] { return asking.isCompleted(); }));
  EXPECT_EQ(asking.value(), TabCloseDisposition::save);
  EXPECT_EQ(prompted, std::vector<std::string>{"typed.pdf"});
  ui::Future<bool> closing = workspace->willClose(asking.value());
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
  EXPECT_TRUE(closing.value());
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  const std::string text = second_reader::popplerText(file.string(), 1);
  EXPECT_NE(text.find("Zulu line here"), std::string::npos) << text;
}

// Fast typing, then a close that the user cancels at the prompt: the block
// is still being edited with the caret where the typing left it, so what is
// typed next follows on, and a save writes all of it in order.
TEST_F(WorkspaceRealEngineTest, CancellingTheClosePromptLeavesTheBlockBeingEditedWithItsCaret) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << second_reader::missingTools();
  testing::ScratchFolder folder;
  const std::filesystem::path file = folder.path() / "typed.pdf";
  writeTextPage(file, "BT /F1 24 Tf 72 720 Td (Alpha line here) Tj ET");
  testing::startEngineOnce();
  testing::EngineRelay relay(messengers, host);
  // The prompt stays open until the test answers it.
  std::optional<ui::Completer<TabCloseDisposition>> prompt;
  environment.hasRootContext = [] { return true; };
  environment.savePrompt = [&prompt](std::string) {
    prompt.emplace();
    return prompt->future();
  };
  auto answer = [&](ui::Future<TabCloseDisposition>& asking, TabCloseDisposition disposition) {
    ASSERT_TRUE(runUntil([&] { return prompt.has_value(); }));
    prompt->complete(disposition);
    prompt.reset();
    ASSERT_TRUE(runUntil([&] { return asking.isCompleted(); }));
    EXPECT_EQ(asking.value(), disposition);
  };

  auto workspace = openWorkspace(file.string());
  Editor& opened = workspace->editor();
  std::shared_ptr<ContentText> block = startEditingBlock(opened, u"Alpha line here");
  ASSERT_NE(block, nullptr);
  auto& para = dynamic_cast<Para&>(block->paragraph());
  para.setSelection(ui::TextSelection::collapsed(5));
  typeFast(para, u" one");

  ui::Future<TabCloseDisposition> asking = workspace->shouldClose();
  answer(asking, TabCloseDisposition::cancel);
  ASSERT_TRUE(runUntil([&] { return !para.backend().isBusy(); }));
  EXPECT_TRUE(opened.editingElement());
  EXPECT_TRUE(para.editing());
  EXPECT_EQ(para.value().text, u"Alpha one line here");
  EXPECT_EQ(para.selection(), ui::TextSelection::collapsed(9));

  typeFast(para, u" two");
  asking = workspace->shouldClose();
  answer(asking, TabCloseDisposition::save);
  ui::Future<bool> closing = workspace->willClose(TabCloseDisposition::save);
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));
  EXPECT_TRUE(closing.value());
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  // The block is as wide as its line was: the longer text wraps.
  std::string text = second_reader::popplerText(file.string(), 1);
  std::replace(text.begin(), text.end(), '\n', ' ');
  EXPECT_NE(text.find("Alpha one two line here"), std::string::npos) << text;
}

}  // namespace
}  // namespace folivra
