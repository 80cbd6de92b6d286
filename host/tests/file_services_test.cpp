/*
 * Sends JSON requests through a host built on fakes and checks the panel options, started commands
 * and replies that result. A panel request passes through the registered services to the dialogs
 * and is answered later, once the panel's done callback was called and the host's posted work has
 * run; shell requests are answered at once. The last three tests use real Qt dialogs, find the
 * panel among the application's top-level widgets and close it from code. They need the
 * application object before a dialog is shown and, between panels, deferred deletes sent by hand.
 */
#include "host/core/file_services.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/os/fake/fake_dialogs.h"
#include "host/os/fake/recording_process.h"
#include "host/os/linux/linux_file_system.h"
#include "host/os/linux/linux_shell.h"
#include "host/os/linux/qt_dialogs.h"
#include "temporary_folder.h"
#include "test_application.h"
#include "window_test_host.h"

namespace gui {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the single type "pdf" turns into; Qt later shows the same pair as "pdf files (*.pdf)".
const FileTypeFilter kPdf{"pdf files", "*.pdf"};

// The services on a host with fakes; the panels wait for the test to answer.
class FileServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.RestoreWindows({});
    // The fake file system knows just the folders put in here, so this is the one "dir" the panel
    // tests can have honoured.
    host.files.directories.insert("/home/ada/Documents");
    AddFileServices(host.context.services, dialogs, shell, host.files);
  }
  // Gives nullopt as long as the request is unanswered, which is how the panel tests see that a
  // reply is still due.
  std::optional<std::string> send(const json& request) { return host.requestText(request.dump()); }

  // Members are built in this order and destroyed in reverse, so the host outlives the manager and
  // the process outlives the shell that was given it.
  WindowTestHost host;
  WindowManager manager{host.context};
  FakeDialogs dialogs;
  RecordingProcess process;
  // No bus: the folder is opened in place of the file manager.
  LinuxShell shell{process, QDBusConnection("no bus")};
};

// Folders are chosen only when files are not allowed as well: with both flags true, chooseFolders
// keeps its default. Of a type the last extension counts ("x.tar.gz" gives "*.gz"), a type without
// a dot is taken whole, and the number 3 is skipped. Several types get a combined filter in front,
// a single one does not, and a plain string in place of the list gives no filter at all.
TEST_F(FileServicesTest, OpenPanelOptions) {
  const struct {
    const char* request;
    OpenPanelOptions options;
  } cases[] = {
      {R"({"allowsMultipleSelection":false,"canChooseDirectories":true,"canChooseFiles":false})",
       {.chooseFolders = true}},
      {R"({"allowsMultipleSelection":true,"canChooseDirectories":true,"canChooseFiles":true,
           "allowedFileTypes":["pdf",".png","x.tar.gz",3,"noext"]})",
       {.multipleSelection = true,
        .filters = {{"All supported files", "*.pdf *.png *.gz *.noext"},
                    kPdf,
                    {"png files", "*.png"},
                    {"gz files", "*.gz"},
                    {"noext files", "*.noext"}}}},
      {R"({"allowsMultipleSelection":false,"canChooseDirectories":false,"canChooseFiles":true,
           "allowedFileTypes":"pdf","dir":"/home/ada/Documents"})",
       {.folder = "/home/ada/Documents"}},
      // A folder that is not there leaves the start to the panel.
      {R"({"allowsMultipleSelection":false,"canChooseDirectories":false,"canChooseFiles":true,
           "allowedFileTypes":["pdf"],"dir":"/home/ada/gone"})",
       {.filters = {kPdf}}},
  };
  for (const auto& testCase : cases) {
    json request = json::parse(testCase.request);
    request["_name"] = "/OpenPanel.Open";
    EXPECT_EQ(send(request), std::nullopt) << "the answer waits for the user";
    // Reading back() of an empty list would be undefined, so the test has to stop here when no
    // panel was opened.
    ASSERT_FALSE(dialogs.openPanels.empty());
    EXPECT_EQ(dialogs.openPanels.back().options, testCase.options) << testCase.request;
  }
}

// A request without any fields is valid too and leaves the options at their defaults: no filter,
// no folder and no name.
TEST_F(FileServicesTest, SavePanelOptions) {
  const struct {
    const char* request;
    SavePanelOptions options;
  } cases[] = {
      {R"({"allowedFileTypes":["pdf"],"dir":"/home/ada/Documents","nameField":"Report.pdf"})",
       {.filters = {kPdf}, .folder = "/home/ada/Documents", .name = "Report.pdf"}},
      {R"({})", {}},
  };
  for (const auto& testCase : cases) {
    json request = json::parse(testCase.request);
    request["_name"] = "/SavePanel.Open";
    EXPECT_EQ(send(request), std::nullopt);
    ASSERT_FALSE(dialogs.savePanels.empty());
    EXPECT_EQ(dialogs.savePanels.back().options, testCase.options) << testCase.request;
  }
}

// The reply keeps the order of the chosen paths and leaves out empty ones, so three choices with
// an empty one in the middle give two items. A cancelled panel still answers, with an empty list.
TEST_F(FileServicesTest, PanelsAnswerWhenTheUserClosesThem) {
  const struct {
    bool save;
    std::vector<std::string> chosen;
    const char* reply;
  } cases[] = {
      {false, {"/home/ada/b 1.pdf", "", "/home/ada/a.pdf"}, R"({"items":["/home/ada/b 1.pdf","/home/ada/a.pdf"]})"},
      {false, {}, R"({"items":[]})"},
      {true, {"/home/ada/Report"}, R"({"items":["/home/ada/Report"]})"},
      {true, {}, R"({"items":[]})"},
  };
  for (const auto& testCase : cases) {
    std::optional<std::string> reply;
    const char* request = testCase.save ? R"({"_name":"/SavePanel.Open"})"
                                        : R"({"_name":"/OpenPanel.Open","allowsMultipleSelection":true,
                                              "canChooseDirectories":false,"canChooseFiles":true})";
    host.send(request, [&](std::string text) { reply = std::move(text); });
    // Draining the posted work first shows that the reply is absent because the panel is open, not
    // because a task is still queued.
    host.runPosted();
    EXPECT_FALSE(reply);
    (testCase.save ? dialogs.savePanels.back().done : dialogs.openPanels.back().done)(testCase.chosen);
    // The reply is compared only after the work that closing the panel may have posted has run.
    host.runPosted();
    EXPECT_EQ(reply, testCase.reply);
  }
}

// The path travels as one argument, so spaces, ";" and "$(x)" arrive unchanged. A relative path
// gets "./" in front, which keeps "-rf; echo $(x).pdf" from being read as an option. The viewer
// opens the folder of the file: for "a.pdf" that is ".", hence "./.". An empty or absent url
// starts nothing and is still answered with "{}".
TEST_F(FileServicesTest, ShellCallsStartTheOpenerWithAnArgumentVector) {
  const struct {
    const char* request;
    std::vector<std::vector<std::string>> started;
  } cases[] = {
      {R"({"_name":"/File.Open","url":"/home/ada/My Files/a b.pdf"})", {{"xdg-open", "/home/ada/My Files/a b.pdf"}}},
      {R"({"_name":"/File.Open","url":"-rf; echo $(x).pdf"})", {{"xdg-open", "./-rf; echo $(x).pdf"}}},
      {R"({"_name":"/FileViewer.Open","url":"/home/ada/My Files/a b.pdf"})", {{"xdg-open", "/home/ada/My Files"}}},
      {R"({"_name":"/FileViewer.Open","url":"a.pdf"})", {{"xdg-open", "./."}}},
      {R"({"_name":"/File.Open","url":""})", {}},
      {R"({"_name":"/FileViewer.Open"})", {}},
  };
  for (const auto& testCase : cases) {
    // Without this the commands of earlier cases would be compared as well.
    process.started.clear();
    EXPECT_EQ(send(json::parse(testCase.request)), "{}") << testCase.request;
    EXPECT_EQ(process.started, testCase.started) << testCase.request;
  }
}

// A link counts as the file it leads to. A folder and /dev/null are refused because they are not
// regular files, even where writing to them would work. With an empty or absent url the reply has
// no "writable" key at all, which differs from false.
TEST(IsWritableFileTest, AnswersForRegularFilesThatOpenForWriting) {
  TemporaryFolder folder;
  LinuxFileSystem files;
  // The stream is a temporary that closes at the end of its statement, so the content is on disk
  // before the permissions change. The other order would fail for the read-only file.
  const auto make = [&](const std::string& name, fs::perms permissions) {
    std::ofstream(folder / name) << "content";
    fs::permissions(folder / name, permissions);
    return folder / name;
  };
  const std::string writable = make("a b.pdf", fs::perms::owner_read | fs::perms::owner_write);
  const std::string readOnly = make("read-only.pdf", fs::perms::owner_read | fs::perms::group_read);
  fs::create_directory(folder / "folder.pdf");
  fs::create_symlink(writable, folder / "link.pdf");
  const struct {
    json request;
    json reply;
  } cases[] = {
      {{{"url", writable}}, {{"writable", true}}},
      {{{"url", folder / "link.pdf"}}, {{"writable", true}}},
      {{{"url", readOnly}}, {{"writable", false}}},
      {{{"url", folder / "folder.pdf"}}, {{"writable", false}}},
      {{{"url", folder / "missing.pdf"}}, {{"writable", false}}},
      {{{"url", "/dev/null"}}, {{"writable", false}}},
      {{{"url", ""}}, json::object()},
      {json::object(), json::object()},
  };
  for (const auto& testCase : cases) EXPECT_EQ(IsWritableFile(files, testCase.request), testCase.reply) << testCase.request;
  std::ifstream file(writable);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "content") << "the file is not truncated";
}

// Qt's own file dialog, shown headless: accepting it answers the request late.
TEST(QtDialogsTest, TheRealPanelAnswersOnceAccepted) {
  // Widgets need a living application, so it is declared first and destroyed last.
  TestApplication<QApplication> application;
  TemporaryFolder folder;
  std::ofstream(folder / "Doc one.pdf") << "%PDF";
  std::ofstream(folder / "notes.txt") << "text";
  WindowTestHost host;
  WindowManager manager(host.context);
  manager.RestoreWindows({});
  QtDialogs dialogs;
  RecordingProcess process;
  LinuxShell shell(process, QDBusConnection("no bus"));
  AddFileServices(host.context.services, dialogs, shell, host.files);
  // The services ask the fake file system about "dir", so the real folder has to be entered there
  // too; otherwise the panel would be given no start folder.
  host.files.directories.insert(folder.path().string());

  // The dialogs hand out no pointer to their panel, so it is looked up among Qt's top-level
  // widgets; null means that none is visible.
  const auto shownPanel = [] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* panel = qobject_cast<QFileDialog*>(widget); panel && panel->isVisible()) return panel;
    }
    // The cast gives both returns the same type, which the deduced return type of a lambda
    // requires.
    return static_cast<QFileDialog*>(nullptr);
  };
  const struct {
    json request;
    const char* chosen;
    std::string reply;
  } cases[] = {
      {{{"_name", "/OpenPanel.Open"},
        {"allowsMultipleSelection", false},
        {"canChooseDirectories", false},
        {"canChooseFiles", true},
        {"allowedFileTypes", {"pdf"}},
        {"dir", folder.path().string()}},
       "Doc one.pdf",
       json{{"items", {folder / "Doc one.pdf"}}}.dump()},
      // A name typed without its suffix comes back as typed.
      {{{"_name", "/SavePanel.Open"}, {"allowedFileTypes", {"pdf"}}, {"dir", folder.path().string()}, {"nameField", "Report.pdf"}},
       "Report",
       json{{"items", {folder / "Report"}}}.dump()},
  };
  for (const auto& testCase : cases) {
    std::optional<std::string> reply;
    host.send(testCase.request.dump(), [&](std::string text) { reply = std::move(text); });
    host.runPosted();
    QFileDialog* panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(reply);
    // A native dialog would offer no widgets for the test to select in and accept.
    EXPECT_EQ(panel->testOption(QFileDialog::DontUseNativeDialog), true);
    EXPECT_EQ(panel->nameFilters(), QStringList{"pdf files (*.pdf)"});
    EXPECT_EQ(fs::path(panel->directory().absolutePath().toStdString()), folder.path());
    if (testCase.request["_name"] == "/SavePanel.Open") {
      EXPECT_EQ(panel->selectedFiles().value(0).toStdString(), folder / "Report.pdf");
    }
    panel->selectFile(testCase.chosen);
    // QFileDialog makes accept() protected while QDialog has it public, so the virtual call goes
    // through the base class.
    static_cast<QDialog*>(panel)->accept();  // as the panel's Open or Save button does
    host.runPosted();
    EXPECT_EQ(reply, testCase.reply) << testCase.request;
    // Deferred deletes are not carried out by themselves outside an event loop. Sending them
    // removes the closed panel, so the next case cannot find the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownPanel(), nullptr);
  }
}

// A panel closed a second time before it is gone finishes a second time;
// the request keeps its first answer.
TEST(QtDialogsTest, APanelClosedTwiceAnswersOnce) {
  TestApplication<QApplication> application;
  TemporaryFolder folder;
  QtDialogs dialogs;
  // Collects each call, so a second answer would show up as a second element.
  std::vector<std::vector<std::string>> answers;
  dialogs.showSavePanel({.folder = folder.path().string(), .name = "Report.pdf"},
                        [&](std::vector<std::string> paths) { answers.push_back(std::move(paths)); });
  QFileDialog* panel = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* shown = qobject_cast<QFileDialog*>(widget)) panel = shown;
  }
  ASSERT_NE(panel, nullptr);
  static_cast<QDialog*>(panel)->accept();
  // No deferred delete has run since accept(), so the pointer still leads to a living dialog.
  panel->reject();
  EXPECT_EQ(answers, std::vector<std::vector<std::string>>{{folder / "Report.pdf"}});
}

// A panel the application gives no folder opens where the user last chose
// something in a panel of this run, open or save, else in the documents
// folder, else at home: never in the process's working folder. A folder
// given still wins, and a cancelled panel changes nothing.
TEST(QtDialogsTest, APanelWithoutAFolderOpensWhereTheUserLastChose) {
  TestApplication<QApplication> application;
  TemporaryFolder home;
  for (const char* folder : {"Documents", "work", "given"}) fs::create_directories(home.path() / folder);
  std::ofstream(home / "given/a.pdf") << "%PDF";
  // Without a user-dirs file the documents folder is "Documents" at home.
  struct Variable {
    const char* name;
    // Empty when the variable was not set before, so that the destructor unsets it again and does
    // not leave an empty value behind.
    std::optional<std::string> kept;
    Variable(const char* name, const std::string& value) : name(name) {
      // The text is copied before setenv, which may invalidate the pointer getenv gave.
      if (const char* old = std::getenv(name)) kept = old;
      ::setenv(name, value.c_str(), 1);
    }
    ~Variable() { kept ? ::setenv(name, kept->c_str(), 1) : ::unsetenv(name); }
  } homeVariable{"HOME", home.path().string()}, configVariable{"XDG_CONFIG_HOME", home / "config"};
  // If both were the same folder, the last expectation could not tell the fallback to home from
  // one to the working folder.
  ASSERT_NE(fs::current_path(), home.path());

  QtDialogs dialogs;
  // Shows a panel, tells the folder it opened in, and answers it: cancelled
  // when `chosen` is empty.
  const auto openIn = [&](bool save, const std::string& given, const std::string& chosen) {
    const PanelDone done = [](std::vector<std::string>) {};
    if (save)
      dialogs.showSavePanel({.folder = given}, done);
    else
      dialogs.showOpenPanel({.folder = given}, done);
    QFileDialog* panel = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible()) panel = shown;
    }
    // A lambda that returns a value cannot use ASSERT, so a path that equals no expected folder
    // reports the failure.
    if (!panel) return fs::path("no panel");
    // Read before the panel is answered, because selecting a file in another folder changes the
    // panel's directory.
    const fs::path folder = panel->directory().absolutePath().toStdString();
    if (chosen.empty()) {
      panel->reject();
    } else {
      panel->selectFile(QString::fromStdString(chosen));
      static_cast<QDialog*>(panel)->accept();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return folder;
  };
  // The calls build on each other. Nothing is remembered until the second one chooses in "work";
  // the cancelled panels after it leave that in place, even the one opened in "given". Choosing
  // "given/a.pdf" then replaces "work".
  EXPECT_EQ(openIn(false, "", ""), home.path() / "Documents");
  EXPECT_EQ(openIn(true, "", home / "work/Report.pdf"), home.path() / "Documents");
  EXPECT_EQ(openIn(false, "", ""), home.path() / "work") << "the save panel's choice opens the next panel";
  EXPECT_EQ(openIn(true, home / "given", ""), home.path() / "given");
  EXPECT_EQ(openIn(true, "", ""), home.path() / "work") << "a cancelled panel is forgotten";
  EXPECT_EQ(openIn(false, "", home / "given/a.pdf"), home.path() / "work");
  EXPECT_EQ(openIn(true, "", ""), home.path() / "given");
  // Folders that went away meanwhile are passed over.
  fs::remove_all(home.path() / "given");
  fs::remove_all(home.path() / "Documents");
  // "work" still exists but is not tried: only the latest choice is remembered, and after it come
  // the documents folder and home.
  EXPECT_EQ(openIn(false, "", ""), home.path());
}

}  // namespace
}  // namespace gui
