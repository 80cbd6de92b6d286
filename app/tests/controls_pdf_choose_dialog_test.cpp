#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/src/message_trace.h"
#include "base/src/path_util.h"
#include "controls/get_password_dialog.h"
#include "controls/pdf_choose_dialog.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor_passwords.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/dialog_stage.h"
#include "tests/support/fake_engine.h"
#include "tests/support/real_engine.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "trace/tracer.h"
#include "ui/foundation/utf.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/routes.h"

namespace folivra {
namespace {

using nlohmann::json;

// Files by path with their passwords ("" for none); records each question.
struct FakeProcessorPasswords : ProcessorPasswords {
  ui::Future<bool> isEncrypted(std::string path) override {
    asked.push_back("encrypted? " + path);
    return ui::Future<bool>::fromValue(!passwords[path].empty());
  }
  ui::Future<bool> verifyPassword(std::string url, std::string password) override {
    asked.push_back("verify " + url + " " + password);
    const std::string& right = passwords[url];
    return ui::Future<bool>::fromValue(right.empty() || password == right);
  }
  std::map<std::string, std::string> passwords;
  std::vector<std::string> asked;
};

// The window with a navigator on its root screen and the fake host's open
// panel; the tester's loop is the current one once it is up.
class PDFChooseDialogFixture {
 protected:
  void showScreen(ApplicationWindow& window) {
    tester = std::make_unique<ui::WidgetTester>(ui::Size{900, 600});
    tester->pumpWidget(testing::withAppTexts(
        testing::dialogStage({.theme = MyThemeManager::light(), .home = &home, .windowKeys = false})));
    tester->pumpAndSettle();
    window.setRootContext(home);
  }
  // The question shown: its file, and whether it says the last password was wrong.
  std::optional<std::pair<std::string, bool>> question() const {
    // While one question goes and the next comes, the newest is the last.
    std::vector<ui::Element*> shown = tester->elements(ui::find::byType<GetPasswordDialog>());
    if (shown.empty()) return std::nullopt;
    const auto& dialog = dynamic_cast<const GetPasswordDialog&>(shown.back()->widget());
    return std::pair(dialog.args.path, dialog.args.showError);
  }
  // Types the answer and presses OK, or Cancel for none.
  void answer(const std::optional<std::string>& password) {
    if (password) {
      auto* field = dynamic_cast<ui::StatefulElement*>(&tester->element(ui::find::byType<ui::EditableText>()));
      dynamic_cast<ui::EditableTextState&>(field->state())
          .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(*password)));
    }
    tester->tap(ui::find::text(password ? "OK" : "Cancel"));
  }

  std::unique_ptr<ui::WidgetTester> tester;
  ui::BuildContext* home = nullptr;
};

class PDFChooseDialogTest : public testing::AppFixture, public PDFChooseDialogFixture {
 protected:
  PDFChooseDialogTest() {
    startWindow();
    showScreen(*window);
    processor.passwords = {{"/a.pdf", "one"}, {"/b.pdf", ""}, {"/c.pdf", "one"}, {"/d.pdf", "two"}};
  }
  ~PDFChooseDialogTest() override { window->setRootContext(nullptr); }

  ui::Future<std::vector<URI>> choose(std::vector<std::string> paths) {
    host.reply("/OpenPanel.Open", json{{"items", std::move(paths)}});
    auto chosen = showPDFChooseDialog(true, processor);
    settle();
    return chosen;
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
      tester->pumpAndSettle();
    }
  }
  void reply(const std::optional<std::string>& password) {
    answer(password);
    settle();
  }

  FakeProcessorPasswords processor;
};

TEST_F(PDFChooseDialogTest, OnePasswordThatOpensSeveralFilesIsAskedOnce) {
  auto chosen = choose({"/a.pdf", "/b.pdf", "/c.pdf"});
  EXPECT_EQ(question(), std::pair(std::string("/a.pdf"), false));
  reply("one");
  ASSERT_TRUE(chosen.isCompleted());
  EXPECT_EQ(chosen.value(), (std::vector<URI>{{"/a.pdf", "one"}, {"/b.pdf", ""}, {"/c.pdf", "one"}}));
  EXPECT_EQ(processor.asked, (std::vector<std::string>{"encrypted? /a.pdf", "encrypted? /b.pdf", "encrypted? /c.pdf",
                                                       "verify /a.pdf one", "verify /c.pdf one"}));
  EXPECT_EQ(host.receivedNamed("/OpenPanel.Open").at(0)["allowedFileTypes"], json({"pdf"}));
}

TEST_F(PDFChooseDialogTest, AWrongAnswerRepeatsTheSameQuestionWithTheErrorLine) {
  auto chosen = choose({"/a.pdf", "/d.pdf"});
  EXPECT_EQ(question(), std::pair(std::string("/a.pdf"), false));
  reply("one");
  EXPECT_EQ(question(), std::pair(std::string("/d.pdf"), false));
  reply("one");  // not this file's
  EXPECT_EQ(question(), std::pair(std::string("/d.pdf"), true));
  reply("");  // an empty answer is checked like any other
  EXPECT_EQ(question(), std::pair(std::string("/d.pdf"), true));
  reply("two");
  ASSERT_TRUE(chosen.isCompleted());
  EXPECT_EQ(chosen.value(), (std::vector<URI>{{"/a.pdf", "one"}, {"/d.pdf", "two"}}));
  EXPECT_EQ(processor.asked.at(5), "verify /d.pdf ");
}

TEST_F(PDFChooseDialogTest, NothingIsChosenWithoutFilesAScreenOrAnAnswer) {
  // Cancel on the second question, though the first password was right.
  auto cancelled = choose({"/a.pdf", "/d.pdf"});
  reply("one");
  reply(std::nullopt);
  ASSERT_TRUE(cancelled.isCompleted());
  EXPECT_TRUE(cancelled.value().empty());
  EXPECT_EQ(question(), std::nullopt);

  processor.asked.clear();
  auto none = choose({});
  ASSERT_TRUE(none.isCompleted());
  EXPECT_TRUE(none.value().empty());
  EXPECT_TRUE(processor.asked.empty()) << "no file, no question";

  window->setRootContext(nullptr);
  auto noScreen = choose({"/a.pdf"});
  ASSERT_TRUE(noScreen.isCompleted());
  EXPECT_TRUE(noScreen.value().empty());

  // Unlocked files need no screen.
  auto unlocked = choose({"/b.pdf"});
  ASSERT_TRUE(unlocked.isCompleted());
  EXPECT_EQ(unlocked.value(), (std::vector<URI>{{"/b.pdf", ""}}));
}

// The two requests on a processor channel, against a scripted engine.
class ProcessorPasswordsTest : public testing::AppFixture {
 protected:
  template <class T>
  std::optional<T> await(ui::Future<T> future) {
    loop.runUntilIdle();
    if (!future.isCompleted()) return std::nullopt;
    return future.value();
  }
  PDFChannel channel{messengers.application(), 9, "Processor"};
  testing::FakeEngine engine{messengers.host(), 9};
  ChannelProcessorPasswords passwords{channel};
};

TEST_F(ProcessorPasswordsTest, OnlyAnExplicitSuccessVerifiesAPassword) {
  struct Case {
    const char* what;
    json reply;
    bool verified;
  };
  const Case cases[] = {
      {"success", json{{"_success", true}}, true},
      {"a wrong password", json{{"_success", false}, {"_errorCode", 4}}, false},
      {"a success that is not a flag", json{{"_success", "yes"}}, false},
      {"a \"_success\" without a value", json{{"_success", nullptr}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.replyLater("/VerifyPassword", c.reply);
    EXPECT_EQ(await(passwords.verifyPassword("/a.pdf", "secret")), c.verified);
  }
  EXPECT_EQ(engine.receivedNamed("/VerifyPassword").at(0)["password"], "secret");

  // A request dropped when the connection closes has no answer: not verified.
  engine.holdLateReplies("/VerifyPassword");
  engine.replyLater("/Close");
  auto dropped = passwords.verifyPassword("/a.pdf", "secret");
  ui::unawaited(channel.close());
  EXPECT_EQ(await(dropped), false);
}

TEST_F(ProcessorPasswordsTest, EncryptedOnlyWhenTheEngineSaysSo) {
  struct Case {
    const char* what;
    json reply;
    bool encrypted;
  };
  const Case cases[] = {
      {"encrypted", json{{"data", {{"encrypted", true}}}}, true},
      {"not encrypted", json{{"data", {{"encrypted", false}}}}, false},
      {"no value", json{{"data", json::object()}}, false},
      {"not a flag", json{{"data", {{"encrypted", 1}}}}, false},
      {"an unreadable file", json{{"_success", false}, {"_errorCode", 3}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.replyLater("/GetProperties", c.reply);
    EXPECT_EQ(await(passwords.isEncrypted("/a.pdf")), c.encrypted);
  }
  EXPECT_EQ(engine.receivedNamed("/GetProperties").at(0),
            (json{{"_name", "/GetProperties"}, {"_id", engine.receivedNamed("/GetProperties").at(0)["_id"]},
                  {"url", "/a.pdf"}, {"password", ""}, {"properties", {"encrypted"}}}));
}

// Records the breadcrumbs the tracer leaves.
struct RecordingCrumbs : CrashReportClient {
  bool isEnabled() const override { return true; }
  void addBreadcrumb(std::string_view message) override { crumbs.emplace_back(message); }
  std::vector<std::string> crumbs;
};

class PDFChooseDialogRealEngineTest : public testing::RealEngineFixture, public PDFChooseDialogFixture {
 protected:
  ~PDFChooseDialogRealEngineTest() override {
    window->setRootContext(nullptr);
    MessageTrace::resetForTesting();
    resetGlobalDirectoriesForTesting();
    Tracer::resetForTesting();
    Logger::setCrashReportClient(nullptr);
  }
  // Runs until `done`, the engine's work and the screen's frames in turn.
  bool runUntil(const std::function<bool()>& done) {
    return testing::runUntilEngine(tester->loop(), [&] {
      loop.runUntilIdle();
      tester->pump();
      return done();
    });
  }
  testing::ScratchFolder scratch;
  std::string sample(const char* name) const {
    return (std::filesystem::path(test_paths::samplePdfs()) / name).string();
  }
};

TEST_F(PDFChooseDialogRealEngineTest, ALockedAndAnOpenFileGiveOneQuestionAndTwoURIs) {
  testing::startEngineOnce();
  // The window's start decided against recording: a trace that records,
  // in a folder of its own.
  setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
  resetGlobalDirectoriesForTesting();
  ensureGlobalDirectories();
  MessageTrace::resetForTesting();
  MessageTrace::instance().decide(true);
  auto crumbs = std::make_shared<RecordingCrumbs>();
  Logger::setCrashReportClient(crumbs);
  Tracer::resetForTesting();
  Tracer::instance().start();
  showScreen(*window);
  testing::EngineRelay relay(messengers, host);

  auto connection = window->createConnection(1, json::object());
  ASSERT_TRUE(runUntil([&] { return connection.isCompleted(); }));
  PDFChannel channel(messengers.application(), connection.value(), "Processor");
  ChannelProcessorPasswords passwords(channel);

  const std::string locked = sample("libreoffice-writer-password.pdf");
  const std::string open = sample("minimal-document.pdf");
  host.reply("/OpenPanel.Open", json{{"items", {locked, open}}});
  auto chosen = showPDFChooseDialog(true, passwords);
  ASSERT_TRUE(runUntil([&] { return question().has_value(); }));
  tester->pumpAndSettle();
  EXPECT_EQ(question(), std::pair(locked, false));

  answer("wrongpassword");
  tester->pumpAndSettle();  // the question goes; the engine checks the answer
  ASSERT_TRUE(runUntil([&] { return question() == std::pair(locked, true); }));
  tester->pumpAndSettle();
  answer("openpassword");
  tester->pumpAndSettle();
  ASSERT_TRUE(runUntil([&] { return chosen.isCompleted(); }));
  EXPECT_EQ(chosen.value(), (std::vector<URI>{{locked, "openpassword"}, {open, ""}}));
  tester->pumpAndSettle();
  EXPECT_EQ(question(), std::nullopt);

  ui::Future<void> closing = channel.close();
  ASSERT_TRUE(runUntil([&] { return closing.isCompleted() && relay.allClosed(); }));

  // No typed password in the log, the breadcrumbs or the message trace.
  MessageTrace::instance().flush();
  MessageTrace::instance().waitForWrites();
  std::vector<std::string> texts = log.lines();
  texts.insert(texts.end(), crumbs->crumbs.begin(), crumbs->crumbs.end());
  ASSERT_TRUE(std::filesystem::exists(MessageTrace::instance().folder()));
  for (const auto& file : std::filesystem::directory_iterator(MessageTrace::instance().folder())) {
    texts.push_back(testing::readTextFile(file.path()));
  }
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [](const std::string& text) { return text.find("/VerifyPassword") != std::string::npos; }))
      << "the answers' checks are in the trace, their passwords masked";
  EXPECT_TRUE(std::any_of(crumbs->crumbs.begin(), crumbs->crumbs.end(),
                          [](const std::string& crumb) { return crumb.ends_with("btn_get_password_submit"); }))
      << ::testing::PrintToString(crumbs->crumbs);
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("openpassword"), std::string::npos) << text;
    EXPECT_EQ(text.find("wrongpassword"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace folivra
