// The document properties dialog over a document tab on the fake engine,
// and the look of the three document dialogs.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/widgets/modal_barrier.h"
#include "window.h"
#include "workspace/arena/change_password_dialog.h"
#include "workspace/arena/compress_dialog.h"
#include "workspace/document_properties_dialog.h"

namespace folivra {
namespace {

using nlohmann::json;

class DocumentPropertiesDialogTest : public testing::DocumentDialogFixture {
 protected:
  void open(const json& reply, std::size_t fileSize = 1'000) {
    openTab(makeFile("report.pdf", fileSize));
    engine.replyLater("/Document.GetMetaEntries", reply);
    showOver([this](ui::BuildContext& context) {
      std::shared_ptr<Editor> editor(tab().shared_from_this(), &tab().editor());
      ui::unawaited(showDocumentPropertiesDialogDialog(context, std::move(editor)));
    });
    settleUntil([this] { return dialogShown() && state().loaded(); });
  }
  bool dialogShown() const { return tester->any(ui::find::byType<DocumentPropertiesDialog>()); }
  DocumentPropertiesDialogState& state() const {
    return tester->state<DocumentPropertiesDialogState>(ui::find::byType<DocumentPropertiesDialog>());
  }
  void close() {
    tester->tapAt({5, 5});
    settle();
  }
};

TEST_F(DocumentPropertiesDialogTest, ReadsTheEntriesAndShowsDatesToTheMinute) {
  struct Case {
    const char* what;
    json reply;
    std::string created, modified, title, producer;
  };
  const Case cases[] = {
      {"all there",
       {{"entries",
         {{"Title", "Report"}, {"Author", "Ann"}, {"Creator", "Writer"}, {"Producer", "Press"}, {"Subject", "Q3"},
          {"Keywords", "money"}, {"CreationDate", "D:20240305140709+08'00'"}, {"ModDate", "D:202401021530Z"}}}},
       "2024-03-05 14:07:00.000", "2024-01-02 15:30:00.000", "Report", "Press"},
      {"missing keys", {{"entries", {{"Title", "Only"}}}}, "", "", "Only", ""},
      {"invalid and empty dates", {{"entries", {{"CreationDate", "yesterday"}, {"ModDate", ""}}}}, "", "", "", ""},
      {"dates that are not texts", {{"entries", {{"CreationDate", 2024}, {"ModDate", nullptr}}}}, "", "", "", ""},
      {"failed request", {{"_success", false}, {"_error", "closed"}}, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.reply, 999'999);
    EXPECT_EQ(sentNamed("/Document.GetMetaEntries").at(0)["keys"],
              json::array({"Title", "Author", "Creator", "Producer", "Subject", "Keywords", "CreationDate", "ModDate"}));
    EXPECT_EQ(state().name(), "report.pdf");
    EXPECT_EQ(state().fileSize(), "1000.0 KB");
    EXPECT_EQ(documentDateText(state().created()), c.created);
    EXPECT_EQ(documentDateText(state().modified()), c.modified);
    EXPECT_EQ(state().field("Title").text(), c.title);
    EXPECT_EQ(state().entries().at("Producer"), c.producer);
    for (const char* label : {"Name:", "Size:", "Created:", "Modified:", "Creator:", "Producer:", "Title:", "Author:",
                              "Subject:", "Keywords:"})
      EXPECT_TRUE(shows(label)) << label << ": the rows show whatever was read";
    close();
  }
}

TEST_F(DocumentPropertiesDialogTest, WritesBackOnlyTheEditedEntries) {
  const json read = {{"entries", {{"Title", "Report"}, {"Author", "Ann"}, {"Subject", ""}, {"Keywords", "k"}}}};
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    json sent;  // null: nothing
  };
  const Case cases[] = {
      {"no edit", {}, nullptr},
      {"only the author", {{"Author", "Bob"}}, {{"Author", "Bob"}}},
      {"a title restored", {{"Title", "Draft"}, {"Title", "Report"}}, nullptr},
      {"a field emptied and another filled", {{"Keywords", ""}, {"Subject", "Q3"}}, {{"Keywords", ""}, {"Subject", "Q3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(read);
    for (const auto& [key, text] : c.edits) {
      state().field(key).setText(text);
      tester->pump();
    }
    close();
    EXPECT_FALSE(dialogShown());
    auto sent = sentNamed("/Document.SetMetaEntries");
    if (c.sent.is_null()) {
      EXPECT_TRUE(sent.empty());
    } else {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]["entries"], c.sent);
    }
  }
}

TEST_F(DocumentPropertiesDialogTest, ClosedBeforeLoadingWritesNothing) {
  openTab(makeFile("report.pdf", 10));
  engine.holdLateReplies("/Document.GetMetaEntries");
  showOver([this](ui::BuildContext& context) {
    std::shared_ptr<Editor> editor(tab().shared_from_this(), &tab().editor());
    ui::unawaited(showDocumentPropertiesDialogDialog(context, std::move(editor)));
  });
  EXPECT_FALSE(state().loaded());
  close();
  EXPECT_FALSE(dialogShown());
  EXPECT_TRUE(sentNamed("/Document.SetMetaEntries").empty());
}

// The three dialogs in both themes, as pictures to look at; under the dark
// window the dialog frame darkens the window behind it to 87 %.
TEST_F(DocumentPropertiesDialogTest, RenderInBothThemes) {
  const std::string folder = std::string(test_paths::buildDir()) + "/";
  for (auto [brightness, theme, name] :
       {std::tuple(Brightness::light, MyThemeManager::light(), "light"),
        std::tuple(Brightness::dark, MyThemeManager::dark(), "dark")}) {
    SCOPED_TRACE(name);
    window->brightnessNotifier().setValue(brightness);
    // Each with a text it shows once ready.
    const std::vector<std::tuple<std::string, std::string, std::function<void(ui::BuildContext&)>>> dialogs = {
        {"document_properties_dialog", "Name:",
         [this](ui::BuildContext& context) {
           std::shared_ptr<Editor> editor(tab().shared_from_this(), &tab().editor());
           ui::unawaited(showDocumentPropertiesDialogDialog(context, std::move(editor)));
         }},
        {"change_password_dialog", "Set Password",
         [this](ui::BuildContext& context) {
           ui::unawaited(showChangePasswordDialog(context, tab().shared_from_this()));
         }},
        {"compress_dialog", "1.5 MB",
         [this](ui::BuildContext& context) { ui::unawaited(showCompressDialog(context, tab().shared_from_this())); }},
    };
    for (const auto& [file, ready, show] : dialogs) {
      openTab(makeFile("report.pdf", 1'500'000));
      engine.replyLater("/Document.GetMetaEntries",
                        json{{"entries", {{"Title", "Report"}, {"Creator", "Writer"}, {"CreationDate", "D:20240305140709"}}}});
      showOver(show, theme);
      settleUntil([&] { return shows(ready); });
      const auto barriers = tester->elements(ui::find::byType<ui::ModalBarrier>());
      ASSERT_FALSE(barriers.empty());
      EXPECT_EQ(dynamic_cast<const ui::ModalBarrier&>(barriers.back()->widget()).args.color,
                brightness == Brightness::dark ? ui::Color(0xDE000000) : ui::Color(0x8A000000));
      EXPECT_TRUE(tester->saveImage(folder + file + "_" + name + ".png"));
    }
  }
  window->brightnessNotifier().setValue(std::nullopt);
}

}  // namespace
}  // namespace folivra
