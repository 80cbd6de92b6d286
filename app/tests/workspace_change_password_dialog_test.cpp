// The change-password dialog over a document tab on the fake engine.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "pdf/src/channel.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "tests/support/document_dialog_fixture.h"
#include "ui/material/progress_indicator.h"
#include "ui/widgets/editable_text.h"
#include "workspace/arena/change_password_dialog.h"

namespace folivra {
namespace {

using nlohmann::json;

class ChangePasswordDialogTest : public testing::DocumentDialogFixture {
 protected:
  void open(const std::string& password = "") {
    workspace = &openTab("/docs/report.pdf", password);
    showOver([this](ui::BuildContext& context) {
      ui::unawaited(showChangePasswordDialog(context, workspace->shared_from_this()));
    });
  }
  bool dialogShown() const { return tester->any(ui::find::byType<ChangePasswordDialog>()); }
  void enter(const std::string& password, const std::string& confirmation) {
    typeInto(0, password);
    typeInto(1, confirmation);
  }
  // What the n-th text field shows.
  std::string fieldText(std::size_t field) const {
    ui::Element* element = tester->elements(ui::find::byType<ui::EditableText>()).at(field);
    return dynamic_cast<const ui::EditableText&>(element->widget()).args.controller->text();
  }
  // The engine takes the password and marks the document changed first, as
  // the real one does.
  void engineTakesPasswords() {
    engine.replyLater("/Document.SetPassword", [this](const json&) {
      engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
      return json::object();
    });
  }

  EditorWorkspace* workspace = nullptr;
};

TEST_F(ChangePasswordDialogTest, TitleAndRemoveButtonFollowWhetherTheDocumentAskedForAPassword) {
  struct Case {
    std::string password;
    const char* title;
    bool remove;
  };
  for (const Case& c : {Case{"", "Set Password", false}, Case{"old", "Change Password", true}}) {
    SCOPED_TRACE(c.title);
    open(c.password);
    EXPECT_TRUE(shows(c.title));
    EXPECT_EQ(hasButton("Remove Password"), c.remove);
    EXPECT_EQ(ui::ModalRoute::of(tester->element(ui::find::byType<ChangePasswordDialog>()))->settings().name,
              "dialog/changepassword");
    tester->tapAt({5, 5});
    settle();
    EXPECT_TRUE(dialogShown()) << "a click outside does not close it";
    press("CANCEL");
    EXPECT_FALSE(dialogShown());
  }
}

TEST_F(ChangePasswordDialogTest, OkOnlyForMatchingEntriesThatAreNotEmpty) {
  open();
  struct Case {
    const char *password, *confirmation;
    bool ok;
  };
  for (const Case& c : {Case{"", "", false}, Case{"secret", "", false}, Case{"secret", "secreT", false},
                        Case{"secret", "secret", true}, Case{"", "x", false}}) {
    enter(c.password, c.confirmation);
    EXPECT_EQ(enabled("OK"), c.ok) << c.password << " / " << c.confirmation;
  }
}

// While busy the dialog shows what it does and cannot be dismissed; once the
// file holds the new password the tab reloads from it.
TEST_F(ChangePasswordDialogTest, SettingAndRemovingSaveAndReloadTheTab) {
  struct Case {
    std::string opened;
    std::string busyText;
    std::string sent;
  };
  for (const Case& c : {Case{"", "Encrypting...", "secret"}, Case{"old", "Decrypting...", ""}}) {
    SCOPED_TRACE(c.busyText);
    const auto submit = [&] {
      if (c.sent.empty()) {
        press("Remove Password");
      } else {
        enter(c.sent, c.sent);
        press("OK");
      }
    };
    // The save waits: the dialog is busy.
    open(c.opened);
    engineTakesPasswords();
    engine.holdLateReplies("/Document.Save");
    submit();
    EXPECT_TRUE(shows(c.busyText));
    EXPECT_TRUE(tester->any(ui::find::byType<ui::CircularProgressIndicator>()));
    EXPECT_FALSE(hasButton("OK"));
    tester->tapAt({5, 5});
    tester->sendKey(ui::LogicalKeyboardKey::escape);
    settle();
    EXPECT_TRUE(dialogShown()) << "no dismissal while busy";
    // The save ends in failure, so that nothing waits at the end.
    engine.sendLateReply("/Document.Save", sentNamed("/Document.Save").at(0)["_id"].get<std::int64_t>(),
                         json{{"_success", false}, {"_error", "later"}});
    settle();
    auto requests = sentNamed("/Document.SetPassword");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["password"], c.sent);
    EXPECT_EQ(sentNamed("/Document.Save").size(), 1u);

    // The save succeeds: the tab is replaced by one on the same file.
    open(c.opened);
    engine.replyLater("/Document.Save");
    EditorWorkspace* before = workspace;
    submit();
    EXPECT_EQ(sentNamed("/Document.Save").size(), 1u);
    EXPECT_FALSE(dialogShown());
    EXPECT_NE(&tab(), before);
    EXPECT_EQ(tab().url(), "/docs/report.pdf");
    EXPECT_EQ(tab().editor().document().uri().password, c.opened) << "the URI the old tab held";
  }
}

// Only a file that holds the new password replaces the tab; otherwise the
// dialog comes back with its entries and the tab keeps its changes.
TEST_F(ChangePasswordDialogTest, ARefusedChangeOrAFailedSaveKeepTheTabAndTheDialog) {
  struct Case {
    const char* what;
    // Scripts the engine.
    std::function<void()> script;
    std::string alert;
    bool saveAlert;
  };
  const Case cases[] = {
      {"refused",
       [this] { engine.replyLater("/Document.SetPassword", json{{"_success", false}, {"_error", "bad state"}}); },
       "dialog/change_password_error: Error / bad state", false},
      {"save failed",
       [this] {
         engineTakesPasswords();
         engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}, {"_errorCode", 8}});
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    open();
    c.script();
    enter("secret", "secret");
    press("OK");
    EXPECT_EQ(&tab(), workspace) << "the tab stays";
    EXPECT_TRUE(dialogShown());
    EXPECT_EQ(alert(), c.alert);
    EXPECT_EQ(!alerts->shown.empty() && alerts->shown[0].id == "save_failed_prompt", c.saveAlert);
    if (!c.alert.empty()) {
      tester->tapAt({5, 5});
      settle();
    }
    EXPECT_TRUE(shows("Set Password")) << "idle again";
    EXPECT_TRUE(enabled("OK")) << "the entries are kept";
    press("CANCEL");
  }
}

// A locked file is saved through Save As: the dialog waits for it. Given
// up, the dialog is back with what was typed; once the copy is written, the
// dialog ends and the tab shows the copy, which opens with the new password.
TEST_F(ChangePasswordDialogTest, OnALockedFileTheSaveAsEndsTheDialogOrGivesItBack) {
  host.reply("/File.IsWritableFile", json{{"writable", false}});
  open();
  ASSERT_TRUE(tab().editor().document().locked());
  alerts->answer = true;
  engineTakesPasswords();
  ui::Completer<bool> givenUp;
  testing::EditorFixture::workspace->saveAsRun = [&](Editor&) { return givenUp.future(); };
  enter("secret", "secret");
  press("OK");
  EXPECT_TRUE(shows("Encrypting...")) << "busy while the Save As runs";
  givenUp.complete(false);
  settle();
  EXPECT_TRUE(dialogShown());
  EXPECT_TRUE(shows("Set Password")) << "idle again";
  EXPECT_EQ(fieldText(0), "secret");
  EXPECT_EQ(fieldText(1), "secret");
  EXPECT_TRUE(shows("( passwords match )"));
  EXPECT_TRUE(enabled("OK"));
  EXPECT_EQ(&tab(), workspace);

  // The engine, as the real one, moves the document to the copy with the new password.
  engine.replyLater("/Document.Save", [this](const json& request) {
    engine.send(json{{"_name", "/Document.OnURIChanged"}, {"url", request["url"]}, {"password", "secret"}});
    engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", false}});
    return json::object();
  });
  testing::EditorFixture::workspace->saveAsRun = [](Editor& editor) { return editor.save("/docs/copy.pdf"); };
  press("OK");
  EXPECT_FALSE(dialogShown());
  EXPECT_NE(&tab(), workspace);
  EXPECT_EQ(tab().editor().document().uri(), (URI{"/docs/copy.pdf", "secret"}));
  EXPECT_TRUE(tab().encrypted()) << "its dialog offers to change or remove the password";
  EXPECT_EQ(sentNamed("/Document.Save").size(), 1u);
}

// Cancel after a failed save gives the change up: the engine is sent the
// password the file has, so that the next ordinary save keeps it.
// Escape, with the keyboard's focus in a password field, closes the idle
// dialog as Cancel does.
TEST_F(ChangePasswordDialogTest, CancelAfterAFailedSaveTakesTheChangeBack) {
  struct Case {
    std::string opened;
    std::string sent;
  };
  const std::pair<const char*, std::function<void()>> closes[] = {
      {"Cancel", [this] { press("CANCEL"); }},
      {"Escape",
       [this] {
         auto* field =
             dynamic_cast<ui::StatefulElement*>(tester->elements(ui::find::byType<ui::EditableText>()).at(0));
         ASSERT_TRUE(dynamic_cast<ui::EditableTextState&>(field->state()).hasFocus());
         tester->sendKey(ui::LogicalKeyboardKey::escape);
         settle();
       }},
  };
  for (const auto& [how, close] : closes) {
    for (const Case& c : {Case{"", "secret"}, Case{"old", ""}}) {
      SCOPED_TRACE(std::string(how) + " opened with \"" + c.opened + "\"");
      open(c.opened);
      engineTakesPasswords();
      engine.replyLater("/Document.Save",
                        json{{"_success", false}, {"_error", "disk full"}, {"_errorCode", 8}});
      if (c.sent.empty()) {
        press("Remove Password");
      } else {
        enter(c.sent, c.sent);
        press("OK");
      }
      close();
      EXPECT_FALSE(dialogShown());
      const auto requests = sentNamed("/Document.SetPassword");
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_EQ(requests[0]["password"], c.sent);
      EXPECT_EQ(requests[1]["password"], c.opened);
    }
    // Closed without a change, it sends nothing.
    open();
    close();
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(sentNamed("/Document.SetPassword").empty());
  }
}

// The file's own password typed after a failed save gives the pending
// change back: the document is unchanged again, there is nothing to write,
// and the dialog ends.
TEST_F(ChangePasswordDialogTest, TheFilesOwnPasswordAfterAFailedSaveLeavesNothingToWrite) {
  open("old");
  engine.replyLater("/Document.SetPassword", [this](const json& request) {
    engine.send(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", request["password"] != "old"}});
    return json::object();
  });
  engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}, {"_errorCode", 8}});
  press("Remove Password");
  ASSERT_TRUE(dialogShown());
  enter("old", "old");
  press("OK");
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(&tab(), workspace) << "nothing to reload from";
  EXPECT_EQ(sentNamed("/Document.Save").size(), 1u);
  EXPECT_EQ(sentNamed("/Document.SetPassword").size(), 2u) << "nothing left to give back";
  EXPECT_FALSE(tab().editor().document().dirty());
}

}  // namespace
}  // namespace folivra
