// The running program's editor services, end to end: a document tab of the
// real tab model on the root screen, the fake host and the fake engine.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "app.h"
#include "base/src/svg_icon.h"
#include "base/src/text_util.h"
#include "home/batch_results.h"
#include "home/task_outcome.h"
#include "l10n/app_localizations.h"
#include "pdf/src/app_texts.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "prefs.h"
#include "review_prompt.h"
#include "search_history.h"
#include "system.h"
#include "tabs/tab_model.h"
#include "test_paths.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "tests/support/window_on_screen.h"
#include "trace/telemetry.h"
#include "trace/tracer.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/box_widgets.h"
#include "window.h"
#include "workspace/window_editor_services.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

// What the host answers for a service it does not have yet.
const json kUnavailable = {{"_success", false}, {"error", "not available"}};

class EditorServicesEndToEndTest : public ::testing::Test {
 protected:
  EditorServicesEndToEndTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    host.reply("/Connection.Create", json{{"connectionId", kConnection}});
    host.reply("/File.IsWritableFile", kUnavailable);
    host.reply("/SavePanel.Open", kUnavailable);
    engine.replyLater("/Close");
  }

  ~EditorServicesEndToEndTest() override {
    tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
    SearchHistoryManager::resetForTesting();
    Prefs::resetForTesting();
    window.reset();
    tester.loop().runUntilIdle();
    Prefs::resetForTesting();
    System::resetForTesting();
    ReviewPrompter::resetForTesting();
    Tracer::resetForTesting();
    Telemetry::resetForTesting();
  }

  // The window as start-up makes it, restoring `tabs`, on the root screen.
  void start(json tabs = json::array()) {
    WorkspaceEnvironment documents;
    documents.editorServices = windowEditorServices();
    documents.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    documents.writeViewportAttribute = [](std::string, std::string) { return ui::Future<void>::fromValue(); };
    TabModelEnvironment environment;
    environment.workspaces = EditorWorkspace::factory(std::move(documents));
    window = testing::showStartedWindow(tester, messengers, host, testing::tabModelParts(std::move(environment)),
                                        {{"tabs", std::move(tabs)}});
    settle();
  }

  void settle() {
    tester.loop().runUntilIdle();
    tester.pumpAndSettle();
  }

  // Settles until `future` completes; its last steps may run on the
  // window's file worker, whose answer the loop waits for.
  template <class T>
  void settleUntilDone(const ui::Future<T>& future) {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (settle(); !future.isCompleted() && tester.loop().waitForDueTask(hang);) settle();
  }

  void deliver(const json& event) {
    engine.send(event);
    settle();
  }

  // The selected tab's editor, once its document has opened with changes.
  Editor& openChangedDocument() {
    auto* workspace = dynamic_cast<EditorWorkspace*>(window->workspace());
    EXPECT_NE(workspace, nullptr);
    json page = {{"id", 1}, {"x", 0.0}, {"y", 0.0}, {"width", 600.0}, {"height", 800.0}};
    deliver(json{{"_name", "documentDimensions"}, {"documentId", 5}, {"documentDirty", true},
                 {"width", 600.0}, {"height", 800.0}, {"pageDimensions", json::array({page})}});
    EXPECT_TRUE(workspace->editor().success());
    return workspace->editor();
  }

  void run(IntentPtr intent) {
    window->commands()->dispatch(std::move(intent), window->rootContext());
    settle();
  }

  bool shows(const std::string& text) const { return tester.any(ui::find::text(text)); }

  static constexpr int kConnection = 7;
  ui::WidgetTester tester;  // its loop is the test's loop
  testing::LogCapture log;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  testing::FakeEngine engine{messengers.host(), kConnection};
  std::unique_ptr<ApplicationWindow> window;
  std::unique_ptr<AppLocalizations> texts = currentAppLocalizations();
};

const json kOneDocument = json::array({{{"type", "workspace"}, {"url", "/docs/report.pdf"}, {"selected", true}}});

// A host without the writable test leaves the file writable, so a save goes
// to the engine; its failure is shown, and the document keeps its changes.
TEST_F(EditorServicesEndToEndTest, AFailedSaveShowsItsAlert) {
  start(kOneDocument);
  Editor& editor = openChangedDocument();
  EXPECT_FALSE(editor.document().locked());
  engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}});

  run(std::make_shared<DocumentSaveIntent>());
  ASSERT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_TRUE(shows(texts->saveFailedTitle("report.pdf")));
  EXPECT_TRUE(editor.document().dirty());

  tester.tap(ui::find::text(upperCase(texts->ok())));
  settle();
  EXPECT_FALSE(shows(texts->saveFailedTitle("report.pdf")));
}

// The keys answer an alert as its buttons do: Enter takes the default one,
// Escape dismisses the alert with no answer.
TEST_F(EditorServicesEndToEndTest, EnterTakesTheAlertsDefaultButtonAndEscapeDismissesIt) {
  start(kOneDocument);
  Editor& editor = openChangedDocument();
  engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}});
  run(std::make_shared<DocumentSaveIntent>());
  ASSERT_TRUE(shows(texts->saveFailedTitle("report.pdf")));
  tester.sendKey(ui::LogicalKeyboardKey::enter);
  settle();
  EXPECT_FALSE(shows(texts->saveFailedTitle("report.pdf"))) << "Enter left the failed save's alert open";
  EXPECT_TRUE(editor.document().dirty());

  std::shared_ptr<DocumentAlerts> alerts = windowEditorServices().alerts;
  const AlertRequest twoChoices{.id = "choose",
                                .title = "Choose",
                                .buttons = {{.id = "no", .label = "NO", .value = false},
                                            {.id = "yes", .label = "YES", .value = true, .isDefault = true}}};
  for (const auto& [key, answer] : {std::pair{ui::LogicalKeyboardKey::enter, std::optional<bool>(true)},
                                    std::pair{ui::LogicalKeyboardKey::escape, std::optional<bool>()}}) {
    auto closed = alerts->show(twoChoices);
    settle();
    tester.sendKey(key);
    settle();
    ASSERT_TRUE(closed.isCompleted()) << key.keyLabel();
    EXPECT_EQ(closed.value(), answer) << key.keyLabel();
  }
}

// The alerts with a single button take Enter for it too: the file in use,
// the batch tools' failed files (a message of several lines) and a failed
// task.
TEST_F(EditorServicesEndToEndTest, EnterClosesTheAlertsWithOneButton) {
  start(kOneDocument);
  window->openNewDocument(json::array());
  settle();
  Editor& editor = openChangedDocument();
  host.reply("/SavePanel.Open", json{{"items", {"/docs/report.pdf"}}});
  const ui::BuildContext& root = *window->rootContext();
  // Each shows its alert and answers whether it has been closed.
  const std::vector<std::pair<std::string, std::function<std::function<bool()>()>>> alerts = {
      {"The document \"report.pdf\" is open in a tab.",
       [&] { return [saving = editor.save()] { return saving.isCompleted(); }; }},
      {"These files could not be processed:\n/docs/a.pdf\n/docs/b.pdf",
       [&] {
         return [shown = showFailedFilesAlert(root, {"/docs/a.pdf", "/docs/b.pdf"})] {
           return shown.isCompleted();
         };
       }},
      {"the task broke",
       [&] { return [shown = showTaskFailedAlert(root, "the task broke")] { return shown.isCompleted(); }; }},
  };
  for (const auto& [message, show] : alerts) {
    const std::function<bool()> closed = show();
    settle();
    ASSERT_TRUE(shows(message)) << message;
    tester.sendKey(ui::LogicalKeyboardKey::enter);
    settle();
    EXPECT_TRUE(closed()) << message;
    EXPECT_FALSE(shows(message)) << message;
  }
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
}

// OK pressed twice before a frame closes its own alert only, not the one under it.
TEST_F(EditorServicesEndToEndTest, ASecondPressLeavesTheAlertUnderIt) {
  start(kOneDocument);
  std::shared_ptr<DocumentAlerts> alerts = windowEditorServices().alerts;
  auto alert = [&](std::string id, std::string label) {
    return alerts->show({.id = id, .title = id, .buttons = {{.id = id, .label = label, .value = true}}});
  };
  auto under = alert("under", "UNDER");
  auto top = alert("top", "TOP");
  settle();
  tester.tap(ui::find::text("TOP"));
  tester.tap(ui::find::text("TOP"));
  settle();
  EXPECT_EQ(top.value(), std::optional<bool>(true));
  EXPECT_FALSE(under.isCompleted()) << "the alert under it was closed";
  EXPECT_TRUE(shows("UNDER"));
}

TEST_F(EditorServicesEndToEndTest, ThePrintEventOfTheSelectedTabPrintsItsFile) {
  start(kOneDocument);
  openChangedDocument();
  deliver(json{{"_name", "print"}});
  auto printed = host.receivedNamed("/Print");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]["url"], "/docs/report.pdf");
}

// A file opened with a password is printed with it; the log never shows it.
TEST_F(EditorServicesEndToEndTest, AProtectedTabPrintsWithItsPassword) {
  start(kOneDocument);
  auto* workspace = dynamic_cast<EditorWorkspace*>(window->workspace());
  ASSERT_NE(workspace, nullptr);
  deliver(json{{"_name", "getPassword"}});
  workspace->editor().submitPassword("openpassword");
  openChangedDocument();
  deliver(json{{"_name", "print"}});
  auto printed = host.receivedNamed("/Print");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0]["url"], "/docs/report.pdf");
  EXPECT_EQ(printed[0]["password"], "openpassword");
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("openpassword"), std::string::npos) << line;
}

// An editor that asks for a signature sample gets the add-signature dialog
// of its tab; the request ends when the dialog closes.
TEST_F(EditorServicesEndToEndTest, ASignatureRequestOpensTheDialogOverTheTab) {
  start(kOneDocument);
  Editor& editor = openChangedDocument();
  ui::Future<void> asked = editor.services().workspace->addSignatureSample(editor);
  settle();
  const std::string cancel = upperCase(texts->cancel());
  ASSERT_TRUE(shows(cancel));
  EXPECT_TRUE(tester.any(ui::find::byKey(ui::ValueKey("SigningPad"))));
  EXPECT_FALSE(asked.isCompleted()) << "until the dialog closes";
  tester.tap(ui::find::text(cancel));
  settle();
  EXPECT_TRUE(asked.isCompleted());
  EXPECT_FALSE(shows(cancel));
}

// Saving a new document asks for a place through the Save As command; a host
// that cannot show the save panel gets an alert rather than nothing.
TEST_F(EditorServicesEndToEndTest, ANewDocumentsSaveAsksForAPlaceAndAMissingPanelIsShown) {
  start();
  window->openNewDocument(json::array());
  settle();
  Editor& editor = openChangedDocument();

  run(std::make_shared<DocumentSaveIntent>());
  EXPECT_EQ(host.receivedNamed("/SavePanel.Open").size(), 1u);
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
  EXPECT_TRUE(shows(texts->saveFailedTitle("")));
  EXPECT_TRUE(editor.document().dirty());
}

// A save that turns into the window's Save As answers what it did: true
// once the document is written where the panel said, false when the panel
// was cancelled. The Save As is that of the saved document's tab, also when
// another tab is selected (closing other tabs saves each in turn).
TEST_F(EditorServicesEndToEndTest, ANewDocumentsSaveAnswersWhetherItsSaveAsWroteIt) {
  start(kOneDocument);
  window->openNewDocument(json::array());
  settle();
  Editor& editor = openChangedDocument();
  auto* tabs = dynamic_cast<TabModel*>(window->tabModel());
  ASSERT_NE(tabs, nullptr);
  tabs->select(tabs->tabs().at(0));
  settle();
  ASSERT_EQ(window->workspace()->url(), "/docs/report.pdf");
  engine.replyLater("/Document.Save");

  host.reply("/SavePanel.Open", json::object());
  ui::Future<bool> cancelled = editor.save();
  settle();
  ASSERT_TRUE(cancelled.isCompleted());
  EXPECT_FALSE(cancelled.value());
  ASSERT_EQ(host.receivedNamed("/SavePanel.Open").size(), 1u);
  EXPECT_FALSE(host.receivedNamed("/SavePanel.Open")[0].contains("nameField")) << "not report.pdf's Save As";
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());

  host.reply("/SavePanel.Open", json{{"items", {"/out/new.pdf"}}});
  ui::Future<bool> written = editor.save();
  settleUntilDone(written);
  ASSERT_TRUE(written.isCompleted());
  EXPECT_TRUE(written.value());
  ASSERT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Document.Save")[0]["url"], "/out/new.pdf");
}

// Save As onto the file of another tab would leave that tab showing, and
// on its next save writing back, what the file held: it writes nothing and
// says why. Onto its own file it is a save.
TEST_F(EditorServicesEndToEndTest, SaveAsOntoAFileAnotherTabShowsWritesNothingAndSaysWhy) {
  start(kOneDocument);
  window->openNewDocument(json::array());
  settle();
  Editor& editor = openChangedDocument();
  engine.replyLater("/Document.Save");

  host.reply("/SavePanel.Open", json{{"items", {"/docs/report.pdf"}}});
  ui::Future<bool> refused = editor.save();
  settle();
  EXPECT_TRUE(shows("The document \"report.pdf\" is open in a tab."));
  tester.tap(ui::find::text(std::string(texts->ok())));
  settle();
  EXPECT_FALSE(shows("The document \"report.pdf\" is open in a tab."));
  ASSERT_TRUE(refused.isCompleted());
  EXPECT_FALSE(refused.value());
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
  EXPECT_TRUE(editor.document().dirty());

  auto* tabs = dynamic_cast<TabModel*>(window->tabModel());
  ASSERT_NE(tabs, nullptr);
  auto* report = dynamic_cast<EditorWorkspace*>(tabs->tabs().at(0).get());
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->url(), "/docs/report.pdf");
  EXPECT_EQ(tabs->filesShown(nullptr), std::vector<std::string>{"/docs/report.pdf"});
  EXPECT_TRUE(tabs->filesShown(report).empty()) << "a tab's own file is its to save";
}

}  // namespace
}  // namespace folivra
