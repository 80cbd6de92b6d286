// The document properties dialog over a document tab on the fake engine.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/testing/qt_window_input.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/selectable_text.h"
#include "workspace/document_properties_dialog.h"

namespace folivra {
namespace {

using nlohmann::json;

// The dialog writes its edits when it closes, so a test changes the fields through state(), calls
// close() and then looks for /Document.SetMetaEntries.
class DocumentPropertiesDialogTest : public testing::DocumentDialogFixture {
 protected:
  void open(const json& reply, std::size_t fileSize = 1'000) {
    openTab(makeFile("report.pdf", fileSize));
    // Set before the dialog is shown, as the dialog asks for the entries on its own when it opens.
    engine.replyLater("/Document.GetMetaEntries", reply);
    showOver([this](ui::BuildContext& context) {
      // This pointer refers to the editor but shares ownership of the tab, so whoever holds it
      // keeps the whole workspace alive.
      std::shared_ptr<Editor> editor(tab().shared_from_this(), &tab().editor());
      ui::unawaited(showDocumentPropertiesDialogDialog(context, std::move(editor)));
    });
    // The order matters: state() needs a dialog in the tree, so it is not asked before
    // dialogShown() holds.
    settleUntil([this] { return dialogShown() && state().loaded(); });
  }
  bool dialogShown() const { return tester->any(ui::find::byType<DocumentPropertiesDialog>()); }
  DocumentPropertiesDialogState& state() const {
    return tester->state<DocumentPropertiesDialogState>(ui::find::byType<DocumentPropertiesDialog>());
  }
  void close() {
    // A point near the window's corner, outside the dialog; the click there dismisses it.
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
  // The first creation date loses its seconds, and its offset is not applied: 14:07:09 at +08'00'
  // reads 14:07:00. The second date has no seconds at all and is still valid. A date that is
  // malformed, empty or not a text gives an empty text, and a failed request leaves the entries
  // blank without keeping the dialog from loading.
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
    // The producer cannot be edited, so it is read from the entries and not from a field. at()
    // would throw for a missing key, so keys absent from the reply must still be there as empty
    // texts.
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
  // What counts is the text at closing against the text that was read. A title that went to
  // "Draft" and back to "Report" is no edit, while an emptied field is one and is sent as an empty
  // text, since leaving it out would keep the old value.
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
      // A frame after each edit lets the dialog see the text in between, such as "Draft" before
      // the title is restored.
      tester->pump();
    }
    close();
    EXPECT_FALSE(dialogShown());
    auto sent = sentNamed("/Document.SetMetaEntries");
    if (c.sent.is_null()) {
      EXPECT_TRUE(sent.empty());
    } else {
      // However many fields were edited, they go out together in one message.
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0]["entries"], c.sent);
    }
  }
}

// Tab goes through the four entries only; a value that cannot be changed
// still takes a click, to be copied.
TEST_F(DocumentPropertiesDialogTest, TabGoesThroughTheEntriesOnly) {
  open({{"entries", {{"Title", "Report"}, {"Author", "Ann"}, {"Producer", "Press"}}}});
  // The text whose editing core has the keyboard's focus.
  const auto focused = [&]() -> std::string {
    // Goes through the values that cannot be changed as well, since their text has an editing core
    // too; the last step of the test depends on that.
    for (ui::Element* element : tester->elements(ui::find::byType<ui::EditableText>())) {
      auto& editable =
          dynamic_cast<ui::EditableTextState&>(dynamic_cast<ui::StatefulElement&>(*element).state());
      if (editable.hasFocus())
        return dynamic_cast<const ui::EditableText&>(element->widget()).args.controller->text();
    }
    return "(none)";
  };
  // Each field gets its own key as text, so the text with the focus names the field.
  for (const char* key : {"Title", "Author", "Subject", "Keywords"}) state().field(key).setText(key);
  tester->pump();
  for (const char* key : {"Title", "Author", "Subject", "Keywords"}) {
    // What Tab does.
    ui::FocusManager::instance()->primaryFocus()->nextFocus();
    tester->pump();
    EXPECT_EQ(focused(), key);
  }
  // Tab passed this value by, but a click must still focus it, or it could not be selected for
  // copying.
  tester->tap(ui::find::byWidgetPredicate(
      [](const ui::Widget& widget) {
        auto* text = dynamic_cast<const ui::SelectableText*>(&widget);
        return text && text->data == "Press";
      },
      "the producer"));
  tester->pump();
  EXPECT_EQ(focused(), "Press");
  close();
}

// Keys as the window gets them: Enter leaves the entry focused and its text
// as typed, so typing goes on there and the whole text is written.
TEST_F(DocumentPropertiesDialogTest, EnterKeepsTheEntryFocusedAndItsText) {
  open({{"entries", {{"Title", ""}}}});
  ui::QtWindowInput input{*tester};
  // Found by its controller, because the empty entries cannot be told apart by their text.
  const ui::Finder title = ui::find::byWidgetPredicate(
      [&](const ui::Widget& widget) {
        auto* text = dynamic_cast<const ui::EditableText*>(&widget);
        return text && text->args.controller.get() == &state().field("Title");
      },
      "the title entry");
  input.click(tester->getCenter(title));
  input.type("Draft");
  // The key brings "\r" along as its text, which must not end up in the entry.
  input.press(Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_TRUE(tester->state<ui::EditableTextState>(title).hasFocus());
  // Typed without another click, so it lands after "Draft" only if Enter moved neither the focus
  // nor the cursor.
  input.type(" 2");
  EXPECT_EQ(state().field("Title").text(), "Draft 2");
  close();
  EXPECT_FALSE(dialogShown());
  ASSERT_EQ(sentNamed("/Document.SetMetaEntries").size(), 1u);
  EXPECT_EQ(sentNamed("/Document.SetMetaEntries")[0]["entries"], (json{{"Title", "Draft 2"}}));
}

TEST_F(DocumentPropertiesDialogTest, ClosedBeforeLoadingWritesNothing) {
  // Does the steps of open() itself, because open() waits for the entries to load and here they
  // must not.
  openTab(makeFile("report.pdf", 10));
  // Has to come before the dialog is shown, or its request would be answered.
  engine.holdLateReplies("/Document.GetMetaEntries");
  showOver([this](ui::BuildContext& context) {
    std::shared_ptr<Editor> editor(tab().shared_from_this(), &tab().editor());
    ui::unawaited(showDocumentPropertiesDialogDialog(context, std::move(editor)));
  });
  EXPECT_FALSE(state().loaded());
  close();
  EXPECT_FALSE(dialogShown());
  // The answer that comes after the dialog went changes nothing.
  settleUntil([&] { return !sentNamed("/Document.GetMetaEntries").empty(); });
  // The request's own "_id" makes this the answer to the closed dialog's question. Its title
  // "Late" differs from the empty field, so writing back after the end would show in the check
  // below.
  engine.sendLateReply("/Document.GetMetaEntries", sentNamed("/Document.GetMetaEntries").at(0)["_id"].get<std::int64_t>(),
                       json{{"entries", {{"Title", "Late"}}}});
  settle();
  EXPECT_TRUE(sentNamed("/Document.SetMetaEntries").empty());
}

}  // namespace
}  // namespace folivra
