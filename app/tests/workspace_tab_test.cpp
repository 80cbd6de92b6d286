/*
 * Drives editor tabs, alone or inside a tab model, through loading, closing, printing and
 * reloading, and checks what they ask of their surroundings. The fixture answers the tab's
 * environment callbacks from plain fields and records the calls, so a test sets a field, acts, and
 * reads a record. Replies are scripted on the fake engine and host before the step that needs
 * them, messages are pushed in with deliver(), and the loop has to run before a future's outcome
 * is checked. Tests that build a tab model keep it in an inner block, so that it is destroyed
 * before the preferences are reset.
 */
#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/outline.h"
#include "prefs.h"
#include "tabs/tab_model.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/fake_outline_node.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

class WorkspaceTabTest : public testing::EditorFixture {
 protected:
  // The callbacks capture the fixture and read its fields when they are called, so a test can
  // change an answer such as rootContext or promptAnswer after the tab was made. A test that swaps
  // a whole callback does it before making the tab.
  WorkspaceTabTest() {
    engine.replyLater("/Close");
    environment.editorServices = services;
    environment.readAttribute = [this](std::string url, std::string key) {
      attributeReads.push_back(key);
      // A key that is not in the map gives nullopt, while a key with an empty text gives that
      // empty text. The viewport test has a case for each, and both must lead on to the next
      // source.
      auto found = attributes.find(key);
      std::optional<std::string> text;
      if (found != attributes.end()) text = found->second;
      return ui::Future<std::optional<std::string>>::fromValue(text);
    };
    environment.writeViewportAttribute = [this](std::string url, std::string text) {
      attributeWrites.push_back({url, text});
      // Thrown from the call itself, not delivered through a failed future, and only after the
      // attempt was recorded. The closing code has to cope with an exception at the point of the
      // call.
      if (writeFails) throw std::runtime_error("no attributes here");
      return ui::Future<void>::fromValue();
    };
    environment.preferredViewport = [] { return json{{"zoom", 1.5}}; };
    environment.currentViewport = [this](Editor&) -> std::optional<json> { return currentViewport; };
    environment.hasRootContext = [this] { return rootContext; };
    environment.savePrompt = [this](std::string name) {
      promptedNames.push_back(name);
      return ui::Future<TabCloseDisposition>::fromValue(promptAnswer);
    };
    environment.print = [this](const std::string& url, const std::string&) { printed.push_back(url); };
    environment.forgetRecentDocument = [this](const std::string& url) { forgotten.push_back(url); };
    environment.fileState = [this](std::string) {
      ++fileLooks;
      // Each look consumes one state until a single one is left, which then repeats: {"10 KiB",
      // "20 KiB"} gives 10, 20, 20 and so on. The queue must never be empty, since front() needs
      // an element; tests that clear it fill it again before the next look.
      std::string state = fileStates.front();
      if (fileStates.size() > 1) fileStates.pop_front();
      return ui::Future<std::string>::fromValue(state);
    };
  }

  // The state is the map a saved session would hold for the tab; the default is an empty object,
  // as for a tab without any history.
  std::shared_ptr<EditorWorkspace> make(const std::string& url = "/docs/report.pdf", json state = json::object()) {
    return std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{url, ""}), state, environment);
  }

  // The window's tabs as a saved session lists them, each made by make().
  std::unique_ptr<TabModel> tabsOf(const char* savedTabs) {
    TabModelEnvironment tabs;
    // Routes the model's tabs through make(), so they share this fixture's environment and its
    // records. The callback captures the fixture, which therefore has to outlive the model.
    tabs.workspaces.withURL = [this](const std::string& url, const json& state) { return make(url, state); };
    tabs.isWindowClosing = [] { return false; };
    return std::make_unique<TabModel>(TabModelCallbacks{}, json::parse(savedTabs), std::move(tabs));
  }

  // Loads the tab as its first selection does; the engine answers with pages
  // unless `open` is false.
  void load(EditorWorkspace& workspace, bool open = true) {
    // The load is only started here, because it cannot finish before the engine has answered.
    // Running the loop first lets the connection be made before the pages are delivered. With
    // `open` false the tab stays in between, and the test can deliver a failure or a password
    // request instead.
    ui::unawaited(workspace.ensureLoaded());
    loop.runUntilIdle();
    if (open) deliver(dimensions({1, 2}));
  }

  // The initial viewport the editor was given.
  static json openedWith(EditorWorkspace& workspace) { return json::parse(workspace.editor().initialViewportState()); }

  // The answer is read straight after the loop went idle, which works because the fixture's prompt
  // answers with a completed future.
  TabCloseDisposition askToClose(EditorWorkspace& workspace) {
    ui::Future<TabCloseDisposition> answer = workspace.shouldClose();
    loop.runUntilIdle();
    return answer.value();
  }
  // True means the tab may go, false that it stays. An answer that waits for something the test
  // has yet to supply cannot be read through this helper; such tests hold the future themselves.
  bool letClose(EditorWorkspace& workspace, TabCloseDisposition disposition) {
    ui::Future<bool> answer = workspace.willClose(disposition);
    loop.runUntilIdle();
    return answer.value();
  }

  WorkspaceEnvironment environment;
  std::map<std::string, std::string> attributes;
  std::vector<std::string> attributeReads;
  // Pairs of the file's URL and the viewport text, in the order of the writes, including those
  // that then failed.
  std::vector<std::pair<std::string, std::string>> attributeWrites;
  bool writeFails = false;
  // Zoom 2 on page 1 differs from the preferred zoom of 1.5, so a check can tell a viewport taken
  // from the open document from a default one.
  std::optional<json> currentViewport = json{{"zoom", 2.0}, {"mostVisiblePage", 1}};
  bool rootContext = true;
  // Tests that expect the prompt set this first; left alone, a prompt keeps the tab open.
  TabCloseDisposition promptAnswer = TabCloseDisposition::cancel;
  std::vector<std::string> promptedNames;
  std::vector<std::string> printed;
  std::vector<std::string> forgotten;
  // What the file is like at each look, the last one from then on.
  std::deque<std::string> fileStates{"written"};
  // Counts the looks at the file, so that a test can show that a closed tab has stopped looking.
  int fileLooks = 0;
  // The step by which tests move the clock when the tab waits for a file to stay unchanged.
  static constexpr auto kSettleTime = std::chrono::seconds(1);
};

// Each source has a zoom of its own: 3 for the saved tab, 4 for the current attribute, 5 for the
// older one and 1.5 for the preferences. The expected zoom thus names the source used, and the
// list of reads shows that the search stopped there.
TEST_F(WorkspaceTabTest, TheViewportComesFromTheSavedTabThenTheAttributesThenThePreferences) {
  const std::string current = "folivra.mac.viewport";
  const std::string legacy = "io.folivra.viewport";
  struct Case {
    const char* name;
    json state;
    std::map<std::string, std::string> attributes;
    json expected;
    std::vector<std::string> reads;
  };
  // An attribute counts only when its text parses to a JSON object. "[1, 2]" parses but is a list,
  // and "{zoom" does not parse, so both move on to the older key and give zoom 5. A saved viewport
  // ends the search even when it is unusable: "wide" gives the preferred 1.5 with no attribute
  // read, although the current attribute holds 4.
  std::vector<Case> cases = {
      {"saved tab", json{{"viewport", {{"zoom", 3}}}}, {{current, R"({"zoom": 4})"}}, json{{"zoom", 3}}, {}},
      {"current attribute", json::object(), {{current, R"({"zoom": 4})"}, {legacy, R"({"zoom": 5})"}},
       json{{"zoom", 4}}, {current}},
      {"empty current attribute", json::object(), {{current, ""}, {legacy, R"({"zoom": 5})"}}, json{{"zoom", 5}},
       {current, legacy}},
      {"older attribute", json::object(), {{legacy, R"({"zoom": 5})"}}, json{{"zoom", 5}}, {current, legacy}},
      {"a list, then the older attribute", json::object(), {{current, "[1, 2]"}, {legacy, R"({"zoom": 5})"}},
       json{{"zoom", 5}}, {current, legacy}},
      {"not JSON, then the older attribute", json::object(), {{current, "{zoom"}, {legacy, R"({"zoom": 5})"}},
       json{{"zoom", 5}}, {current, legacy}},
      {"neither is an object", json::object(), {{current, "{zoom"}, {legacy, "7"}}, json{{"zoom", 1.5}},
       {current, legacy}},
      {"nothing", json::object(), {}, json{{"zoom", 1.5}}, {current, legacy}},
      {"saved viewport not a map", json{{"viewport", "wide"}}, {{current, R"({"zoom": 4})"}}, json{{"zoom", 1.5}}, {}},
  };
  for (const Case& c : cases) {
    attributes = c.attributes;
    // The cases share one fixture, so reads left from the case before would be counted in this
    // one.
    attributeReads.clear();
    auto workspace = make("/docs/report.pdf", c.state);
    // The editor has its initial viewport before any page arrives, so the engine's answer is not
    // needed here.
    load(*workspace, false);
    EXPECT_EQ(openedWith(*workspace), c.expected) << c.name;
    EXPECT_EQ(attributeReads, c.reads) << c.name;
  }
}

TEST_F(WorkspaceTabTest, PreferredViewportStartsAtTheTopOfTheFirstPage) {
  // Indexing a non-const json adds null for a missing key, so a key left out of the state shows up
  // as a failed comparison and not as an exception. Pages count from zero.
  json state = preferredViewportState();
  EXPECT_EQ(state["position"], json::array({0.0, 0.0}));
  EXPECT_EQ(state["fit"], "none");
  EXPECT_EQ(state["twoUpView"], false);
  EXPECT_EQ(state["mostVisiblePage"], 0);
}

// Only the last extension is dropped, so "notes.v2.pdf" reads "notes.v2", and an empty URL reads
// "Untitled". The star goes in front and the lock mark behind, and both can appear together.
TEST_F(WorkspaceTabTest, TitlesMarkChangesAndLockedFilesOnceLoaded) {
  struct Case {
    std::string url;
    bool dirty;
    bool locked;
    std::string unloaded;
    std::string title;
  };
  for (const Case& c : std::vector<Case>{{"/docs/report.pdf", false, false, "report", "report"},
                                         {"/docs/report.pdf", true, false, "report", "* report"},
                                         {"/docs/report.pdf", true, true, "report", "* report - Locked"},
                                         {"/docs/notes.v2.pdf", false, true, "notes.v2", "notes.v2 - Locked"},
                                         {"", true, false, "Untitled", "* Untitled"}}) {
    auto workspace = make(c.url);
    // Set before loading to show that an unloaded tab leaves the mark out even when its document
    // is dirty.
    workspace->editor().document().setDirty(c.dirty);
    EXPECT_EQ(workspace->title(), c.unloaded) << "no marks before loading";
    load(*workspace, false);
    // Set again so that the check does not depend on what loading does with the earlier flag.
    workspace->editor().document().setDirty(c.dirty);
    workspace->editor().document().lockedNotifier().setValue(c.locked);
    EXPECT_EQ(workspace->title(), c.title);
  }
}

TEST_F(WorkspaceTabTest, PropsKeepTheRestoredMapUntilLoadedThenFollowTheDocument) {
  json restored = {{"url", "/docs/report.pdf"}, {"viewport", {{"zoom", 3}}}, {"sidebar", {{"width", 300}}},
                   {"type", "workspace"}};
  auto unopened = make("/docs/report.pdf", restored);
  // A tab that was never loaded hands back the whole restored map, including keys such as
  // "sidebar" that this test only passes through. Otherwise a session saved before the tab was
  // shown would lose them.
  EXPECT_EQ(unopened->props(), restored);
  EXPECT_EQ(make("/docs/opened.pdf", json::object())->props(), json({{"url", "/docs/opened.pdf"}}))
      << "a tab opened beside others and never shown keeps its file";

  auto failed = make("/docs/report.pdf", restored);
  load(*failed, false);
  deliver(json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_error", "broken"}});
  // A first load that fails reports an empty viewport and not the restored zoom of 3. The failed
  // reload further down behaves differently and keeps the view.
  EXPECT_EQ(failed->props()["viewport"], json::object());

  auto opened = make("/docs/report.pdf", restored);
  load(*opened);
  json props = opened->props();
  // Once opened, the viewport is the live one from the environment, zoom 2 instead of the restored
  // 3, while the keys beside it keep their restored values.
  EXPECT_EQ(props["viewport"], *currentViewport);
  EXPECT_EQ(props["sidebar"]["width"], 300);
  EXPECT_EQ(props["type"], "workspace");  // written into the same map
}

// A file that is missing, unreadable or no PDF leaves the recent documents
// and the kept tabs; one that is locked or opened stays the user's document.
TEST_F(WorkspaceTabTest, AFileThatCouldNotBeOpenedIsForgotten) {
  // The error code decides: 2 and 3 make the tab forget the file, 4 and 5 leave it among the
  // recent documents. The last row has no code and stands for a file that opens.
  const struct {
    const char* what;
    std::optional<int> errorCode;  // none: the document opens
    bool forgotten;
  } cases[] = {
      {"missing or unreadable", 2, true}, {"not a PDF", 3, true},        {"wrong password", 4, false},
      {"unknown encryption", 5, false},   {"opened", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forgotten.clear();
    auto workspace = make("/docs/gone.pdf");
    // The test is for the presence of a code, not its value. Only the row with nullopt lets load()
    // deliver pages; the others receive the failure below.
    load(*workspace, !c.errorCode);
    if (c.errorCode) {
      deliver(json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_error", "no"}, {"_errorCode", *c.errorCode}});
    }
    EXPECT_EQ(forgotten, c.forgotten ? std::vector<std::string>{"/docs/gone.pdf"} : std::vector<std::string>{});
    EXPECT_EQ(workspace->fileFailedToOpen(), c.forgotten);
  }
}

TEST_F(WorkspaceTabTest, ListenersHearTheDocumentChangeOnceOpened) {
  auto workspace = make();
  int notified = 0;
  workspace->addListener([&] { ++notified; });
  load(*workspace);
  // Opening may notify more than once, so the test takes the count at this point and checks only
  // what one change adds to it.
  int afterOpening = notified;
  EXPECT_GE(afterOpening, 1);
  workspace->editor().document().setDirty(true);
  EXPECT_EQ(notified, afterOpening + 1);
}

TEST_F(WorkspaceTabTest, CloseDispositions) {
  struct Case {
    const char* name;
    bool dirty;
    bool rootContext;
    TabCloseDisposition answer;
    TabCloseDisposition expected;
    bool prompted;
  };
  using D = TabCloseDisposition;
  // The first two rows answer "save" yet expect "discard", which proves that the answer was not
  // asked for: a clean document has nothing to save, and without a root context there is nowhere
  // to show the prompt. With changes and a context, the user's answer is passed on unchanged.
  for (const Case& c : std::vector<Case>{{"unchanged", false, true, D::save, D::discardChanges, false},
                                         {"window gone", true, false, D::save, D::discardChanges, false},
                                         {"click outside", true, true, D::cancel, D::cancel, true},
                                         {"save", true, true, D::save, D::save, true},
                                         {"don't save", true, true, D::discardChanges, D::discardChanges, true}}) {
    auto workspace = make("/docs/report.pdf");
    load(*workspace);
    workspace->editor().document().setDirty(c.dirty);
    // Locking the document puts a mark into the tab's title, so a prompt that used the title would
    // not read "report.pdf".
    workspace->editor().document().lockedNotifier().setValue(true);
    rootContext = c.rootContext;
    promptAnswer = c.answer;
    promptedNames.clear();
    EXPECT_EQ(askToClose(*workspace), c.expected) << c.name;
    // The prompt names the file itself, not the tab's marked-up title.
    EXPECT_EQ(promptedNames, c.prompted ? std::vector<std::string>{"report.pdf"} : std::vector<std::string>{})
        << c.name;
  }
}

TEST_F(WorkspaceTabTest, ClosingAnOpenedDocumentWritesItsViewportAndClosesTheConnection) {
  auto workspace = make();
  load(*workspace);
  // Discarding still writes the viewport, since that is kept as an attribute of the file and not
  // as a change to the document.
  EXPECT_TRUE(letClose(*workspace, TabCloseDisposition::discardChanges));
  ASSERT_EQ(attributeWrites.size(), 1u);
  EXPECT_EQ(attributeWrites[0].first, "/docs/report.pdf");
  // Compared as parsed JSON, so key order and spacing in the written text do not matter.
  EXPECT_EQ(json::parse(attributeWrites[0].second), *currentViewport);
  EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
}

TEST_F(WorkspaceTabTest, AnAttributeThatCannotBeWrittenStillClosesTheConnection) {
  // The write callback now throws. Were the exception to leave willClose(), the tab could not
  // close and its connection would stay open.
  writeFails = true;
  auto workspace = make();
  load(*workspace);
  EXPECT_TRUE(letClose(*workspace, TabCloseDisposition::discardChanges));
  EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
}

TEST_F(WorkspaceTabTest, AFailedSaveKeepsTheTabAndItsConnection) {
  auto workspace = make();
  load(*workspace);
  workspace->editor().document().setDirty(true);
  // The save comes first in closing, and its failure stops the rest: no viewport is written, no
  // /Close is sent, and the document stays dirty so that the user can try again.
  engine.replyLater("/Document.Save", json{{"_success", false}, {"_error", "disk full"}});
  EXPECT_FALSE(letClose(*workspace, TabCloseDisposition::save));
  EXPECT_TRUE(workspace->editor().document().dirty());
  EXPECT_TRUE(engine.receivedNamed("/Close").empty());
  EXPECT_TRUE(attributeWrites.empty());

  // Replaces the failing answer. The second attempt on the same tab succeeds, which shows that the
  // refused close left it usable.
  engine.replyLater("/Document.Save");
  EXPECT_TRUE(letClose(*workspace, TabCloseDisposition::save));
  EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
}

// An outline edit made while the file was being written is not in it: the
// save succeeded, but the tab keeps the document and its edit.
TEST_F(WorkspaceTabTest, ATabWhoseSaveLeftAnEditUnwrittenStaysOpen) {
  auto workspace = make();
  load(*workspace);
  // One entry, "One" on page 0, is enough to have something to rename. The next two replies answer
  // the outline being sent and the document being saved.
  engine.replyLater("/Load", json{{"data", json::array({{{"title", "One"}, {"page", 0}}})}});
  engine.replyLater("/Set");
  engine.replyLater("/Document.Save");
  OutlineManager& outline = *workspace->editor().outlineManager();
  // The outline has to be loaded before a view tree can be built from it and edits reported.
  ui::unawaited(outline.ensureLoaded());
  loop.runUntilIdle();
  ASSERT_TRUE(outline.isLoaded());
  auto root = testing::FakeOutlineNode::tree(outline, outline.root());
  // The first edit is made before the save and is handed over by the outline's own save hook.
  root->children.at(0)->data.title = "Renamed";
  outline.onOutlineViewDirty(root);
  // Runs after the outline's own hook has handed its edit over.
  workspace->editor().document().addSaveHook([&] {
    // The second edit arrives while the save is under way, too late to be handed over with the
    // first. Returning true lets the save go on.
    root->children.at(0)->data.title = "Renamed again";
    outline.onOutlineViewDirty(root);
    return ui::Future<bool>::fromValue(true);
  });

  // A successful save is not enough to close: the document is still dirty afterwards, so the
  // answer is false. The single /Document.Save below shows that the tab stays because of the late
  // edit and not because saving failed.
  EXPECT_FALSE(letClose(*workspace, TabCloseDisposition::save));
  EXPECT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_TRUE(workspace->editor().document().dirty());
  EXPECT_TRUE(engine.receivedNamed("/Close").empty());
}

// Saving a document that has no file yet is its Save As: the tab closes
// once that wrote the document and stays with its changes when it did not.
TEST_F(WorkspaceTabTest, ANewDocumentClosedWithSaveClosesOnceItsSaveAsWroteIt) {
  engine.replyLater("/Document.Save");
  // The round that gives up runs first because the engine's record carries over: /Close is counted
  // 0 times after it and once after the round that wrote.
  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "given up");
    auto tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromNewDocumentInput(json::array()),
                                                 json::object(), environment);
    load(*tab);
    tab->editor().document().setDirty(true);
    // `workspace` is the fixture's own object here, whereas other tests hide it with a local of
    // the same name. The tab under test is `tab`, and its Save As arrives at this callback.
    workspace->saveAsRun = [written](Editor& editor) {
      return written ? editor.save("/docs/new.pdf") : ui::Future<bool>::fromValue(false);
    };
    EXPECT_EQ(letClose(*tab, TabCloseDisposition::save), written);
    EXPECT_EQ(engine.receivedNamed("/Close").size(), written ? 1u : 0u);
  }
  // The round that gave up sent no save, so the first one recorded comes from the round that wrote
  // and carries the chosen file.
  EXPECT_EQ(engine.receivedNamed("/Document.Save").at(0)["url"], "/docs/new.pdf");
}

TEST_F(WorkspaceTabTest, ClosingBeforeTheDocumentOpenedLetsTheConnectionGoWithoutWritingTheViewport) {
  auto asking = make("/docs/locked.pdf");
  load(*asking, false);
  // The engine is waiting for a password, so the document has a connection but no pages. There is
  // no view worth keeping, and only /Close is due.
  deliver(json{{"_name", "getPassword"}});
  EXPECT_TRUE(letClose(*asking, TabCloseDisposition::discardChanges));
  EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
  EXPECT_TRUE(attributeWrites.empty());

  // Closed while the connection is still being made: closed once it exists.
  auto connecting = make("/docs/other.pdf");
  // The loop is not run between loading and closing, so the request for a connection is still
  // unanswered when the close begins.
  ui::unawaited(connecting->ensureLoaded());
  ui::Future<bool> closing = connecting->willClose(TabCloseDisposition::discardChanges);
  // Drops the test's only reference while the close is pending. The close must keep alive whatever
  // it still needs, or the connection would be made with nobody left to close it.
  connecting.reset();
  loop.runUntilIdle();
  EXPECT_TRUE(closing.value());
  // Compares closes with connections made, over both tabs, so a connection left open shows
  // whatever their number.
  EXPECT_EQ(engine.receivedNamed("/Close").size(), host.receivedNamed("/Connection.Create").size());
}

TEST_F(WorkspaceTabTest, CommandsThatNeedTheDocumentWaitForItToOpen) {
  auto workspace = make();
  // Before loading, the table alone decides: a command can run exactly when its row does not ask
  // for an opened document.
  for (const WorkspaceCommandInfo& info : workspaceCommands())
    EXPECT_EQ(workspace->canRun(info.command), !info.needsOpenedDocument) << info.name;
  // The commands are called although canRun() denies them, to show that they check for themselves
  // and have no effect, instead of relying on a disabled menu item.
  workspace->print();
  workspace->toggleOrganizer();
  EXPECT_TRUE(printed.empty());
  EXPECT_FALSE(workspace->isEditingPages().value());

  load(*workspace);
  for (const WorkspaceCommandInfo& info : workspaceCommands()) EXPECT_TRUE(workspace->canRun(info.command)) << info.name;
  workspace->print();
  EXPECT_EQ(printed, std::vector<std::string>{"/docs/report.pdf"});
  workspace->toggleOrganizer();
  EXPECT_TRUE(workspace->isEditingPages().value());
  // The return value is false both times. What the first call does is seen in isEditingPages(),
  // which goes from true to false; the second finds nothing to leave.
  EXPECT_FALSE(workspace->activeArena());
  EXPECT_FALSE(workspace->isEditingPages().value());
  EXPECT_FALSE(workspace->activeArena());  // already on the arena
}

// Printing prints the file as last saved: a new document has none yet.
TEST_F(WorkspaceTabTest, ANeverSavedDocumentIsNotPrintedAndTheUserIsToldWhy) {
  auto workspace = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromNewDocumentInput(json::array()),
                                                     json::object(), environment);
  load(*workspace);
  // Makes sure the document did open, so that the refusal to print comes from the missing file and
  // not from a failed load.
  ASSERT_TRUE(workspace->success());
  workspace->print();
  EXPECT_TRUE(printed.empty());
  // Exactly one alert: doing nothing without a word would leave the user guessing.
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].id, "print_unsaved");
  EXPECT_EQ(alerts->shown[0].title, "This document has not been saved yet.");
}

// Looks only at the command table, so it needs neither the fixture nor a tab.
TEST(WorkspaceCommandTable, ViewCommandsHaveNoConditionOfTheirOwn) {
  std::vector<std::string> unconditional;
  for (const WorkspaceCommandInfo& info : workspaceCommands())
    if (!info.needsOpenedDocument) unconditional.emplace_back(info.name);
  // Compares the order as well as the names, so moving one of these rows past another fails the
  // test too.
  EXPECT_EQ(unconditional, (std::vector<std::string>{"showDocumentProperties", "fitToPage", "fitToWidth", "zoom",
                                                     "zoomIn", "zoomOut", "isTwoUpView", "activeArena"}));
  // Compares addresses: the lookup has to return the table's own row and not a copy. Two rows for
  // one command would also fail, since the lookup can return only one of them.
  for (const WorkspaceCommandInfo& info : workspaceCommands())
    EXPECT_EQ(&workspaceCommandInfo(info.command), &info) << info.name;
}

TEST_F(WorkspaceTabTest, ReloadOpensTheSameFileWithItsPasswordAndState) {
  json state = {{"viewport", {{"zoom", 3}}}};
  auto workspace = make("/docs/locked.pdf", state);
  load(*workspace, false);
  deliver(json{{"_name", "getPassword"}});
  workspace->editor().submitPassword("secret");
  // reloaded() only builds the new tab; unlike reload() in the next test, it is used here without
  // a tab model that could swap it in.
  std::shared_ptr<EditorWorkspace> fresh = workspace->reloaded();
  // The password travels with the URI, so the user is not asked for it again after a reload.
  EXPECT_EQ(fresh->editor().document().uri(), (URI{"/docs/locked.pdf", "secret"}));
  // The document never opened, so the fresh tab carries on the restored view, zoom 3. The exact
  // comparison also shows that the password is not among the saved properties.
  EXPECT_EQ(fresh->props(), json({{"url", "/docs/locked.pdf"}, {"viewport", {{"zoom", 3}}}}));
  EXPECT_FALSE(fresh->isLoaded());
}

// Reloading puts a fresh tab on the same file in the old one's place, keeps
// the selection there, and lets the old tab go.
TEST_F(WorkspaceTabTest, ReloadTakesTheTabsPlaceAndSelection) {
  {
    std::unique_ptr<TabModel> model = tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf"},
                                      {"type": "workspace", "url": "/docs/b.pdf", "selected": true}])");
    // The second tab is the selected one, so the test covers both its position and its selection.
    // A tab swapped in at the front or appended would fail.
    auto old = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[1]);
    ASSERT_TRUE(old);
    // reload() returns the new tab at once, but the test looks at the model only after the loop
    // has run.
    std::shared_ptr<EditorWorkspace> fresh = old->reload();
    loop.runUntilIdle();
    ASSERT_EQ(model->tabs().size(), 2u);
    EXPECT_EQ(model->tabs()[1], fresh);
    EXPECT_EQ(model->selectedOrNull(), fresh);
    EXPECT_EQ(fresh->url(), "/docs/b.pdf");
    std::shared_ptr<EditorWorkspace> third = fresh->reload();
    loop.runUntilIdle();
    EXPECT_EQ(model->tabs()[1], third) << "the new tab belongs to the window's tabs, so it can reload too";
  }
  // The block has ended and the model is destroyed, so nothing it does with the preferences can
  // come after the reset and reach the next test.
  Prefs::resetForTesting();
}

// The replaced tab's editor still writes the viewport and closes after the
// tab has gone; what its document reports meanwhile reaches no tab.
TEST_F(WorkspaceTabTest, AReloadedTabsEditorOutlivesItWithoutCallingIt) {
  // Holds the viewport write open until the test completes it, which stretches the time in which
  // the old editor lives on without its tab.
  ui::Completer<void> write;
  environment.writeViewportAttribute = [write](std::string, std::string) { return write.future(); };
  {
    std::unique_ptr<TabModel> model =
        tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf", "selected": true}])");
    auto old = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
    load(*old);
    // The new tab opens a connection of its own.
    host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
    // The returned tab is dropped on purpose: the model holds it, and only the old tab is of
    // interest.
    old->reload();
    // Gives up the test's own reference and keeps a weak one, so that expired() below proves
    // nobody else holds the old tab.
    std::weak_ptr<EditorWorkspace> gone = std::exchange(old, nullptr);
    loop.runUntilIdle();
    ASSERT_TRUE(gone.expired());
    ASSERT_TRUE(engine.receivedNamed("/Close").empty()) << "the viewport is still being written";

    // These messages arrive at the old connection, whose editor is still alive. A listener left on
    // its document would call into the destroyed tab.
    deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
    deliver(json{{"_name", "/Document.OnURIChanged"}, {"url", "/docs/b.pdf"}});
    // Only the finished write lets the old editor send /Close, hence none before this line and one
    // after it.
    write.complete();
    loop.runUntilIdle();
    EXPECT_EQ(engine.receivedNamed("/Close").size(), 1u);
  }
  Prefs::resetForTesting();
}

// Another program wrote into the tab's file. A tab without changes of its
// own shows the file as it is now, in its place; one with changes, saved or
// not yet applied, keeps them, and the user is told once why they can no
// longer be saved.
TEST_F(WorkspaceTabTest, AFileAnotherProgramWroteReloadsACleanTabAndKeepsChangesWithOneAlert) {
  enum class Changes { none, edited, pagesArranged, fieldFocused, fieldTyped };
  struct Case {
    const char* what;
    Changes changes;
  };
  const Case cases[] = {{"no changes", Changes::none},
                        {"unsaved changes", Changes::edited},
                        {"pages arranged, not applied", Changes::pagesArranged},
                        {"a form field with the focus, nothing typed", Changes::fieldFocused},
                        {"a form field typed into, not committed", Changes::fieldTyped}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts->shown.clear();
    // The case before left the host answering with the next connection number. Without this the
    // first tab would not be on the connection that deliver() speaks to.
    host.reply("/Connection.Create", json{{"connectionId", kConnection}});
    {
      std::unique_ptr<TabModel> model =
          tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf", "selected": true}])");
      auto tab = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
      load(*tab);
      if (c.changes == Changes::edited) deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
      if (c.changes == Changes::pagesArranged) {
        // The first callback reports page changes that are waiting and the second answers false.
        // The document itself stays clean, so the tab has to ask here as well as look at the dirty
        // flag.
        tab->setUnappliedPageChanges(EditorWorkspace::UnappliedPageChanges{
            [] { return true; }, [] { return ui::Future<bool>::fromValue(false); }});
      }
      const bool fieldFocused = c.changes == Changes::fieldFocused || c.changes == Changes::fieldTyped;
      if (fieldFocused) deliver(json{{"_name", "formFocusChange"}, {"focused", true}});
      // Set before the file change is reported, because a clean tab reloads on it and the fresh
      // tab needs a connection number of its own.
      host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
      deliver(json{{"_name", "/Document.OnFileChanged"}});
      if (fieldFocused) {
        // The field is committed first; what was typed makes the document dirty.
        if (c.changes == Changes::fieldTyped) deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
        // The tab waits for the focused field before it decides. Typed text turns up as a dirty
        // document and keeps the tab; a field that was merely focused leaves it clean, and the tab
        // reloads.
        loop.advance(std::chrono::seconds(1));
      }
      // Time for the field's commits and for the file to be looked at again.
      loop.advance(std::chrono::seconds(5));
      ASSERT_EQ(model->tabs().size(), 1u);
      // Focus without typing counts as no change, so both cases expect a new tab in the same
      // place, selected, and no alert.
      if (c.changes == Changes::none || c.changes == Changes::fieldFocused) {
        auto fresh = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh, tab);
        EXPECT_EQ(model->selectedOrNull(), fresh);
        EXPECT_EQ(fresh->url(), "/docs/a.pdf");
        EXPECT_TRUE(alerts->shown.empty());
      } else {
        EXPECT_EQ(model->tabs()[0], tab);
        // Arranged pages are not yet part of the document, so that case is the one allowed to have
        // a clean document here.
        EXPECT_TRUE(tab->editor().document().dirty() || c.changes == Changes::pagesArranged);
        ASSERT_EQ(alerts->shown.size(), 1u);
        EXPECT_EQ(alerts->shown[0].id, "file_changed_prompt");
        EXPECT_EQ(alerts->shown[0].title, "The document \"a.pdf\" was changed by another program.");
        // Pages drawn later find the file changed as well: no second alert.
        deliver(json{{"_name", "/Document.OnFileChanged"}});
        loop.runUntilIdle();
        EXPECT_EQ(alerts->shown.size(), 1u);
        // Takes the pending page changes away again before the model is destroyed at the end of
        // the block.
        tab->setUnappliedPageChanges(std::nullopt);
      }
    }
    Prefs::resetForTesting();
  }
}

// A copy or a sync writes the file in pieces. A tab without changes shows
// it once it has stayed as it is for a while, not half written; one given
// changes meanwhile keeps them, as at once.
TEST_F(WorkspaceTabTest, ACleanTabShowsAFileBeingWrittenOnlyOnceItStaysAsItIs) {
  for (const bool editedMeanwhile : {false, true}) {
    SCOPED_TRACE(editedMeanwhile ? "edited while the file was written" : "untouched");
    alerts->shown.clear();
    // Two equal looks in a row end the wait. 10, 20 and 30 KiB each differ from the look before,
    // and only the second 30 matches, so the tab is still there after two steps and may reload in
    // the third.
    fileStates = {"10 KiB", "20 KiB", "30 KiB", "30 KiB"};
    host.reply("/Connection.Create", json{{"connectionId", kConnection}});
    {
      std::unique_ptr<TabModel> model =
          tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf", "selected": true}])");
      auto tab = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
      load(*tab);
      host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
      deliver(json{{"_name", "/Document.OnFileChanged"}});
      for (int look = 1; look <= 2; ++look) {
        loop.advance(kSettleTime);
        EXPECT_EQ(model->tabs()[0], tab) << "still being written at look " << look;
      }
      // The edit falls between the last differing look and the one that settles. The tab must
      // therefore check for changes again when the wait ends, not only when it starts.
      if (editedMeanwhile) deliver(json{{"_name", "/Document.OnDirtyChanged"}, {"dirty", true}});
      loop.advance(kSettleTime);
      ASSERT_EQ(model->tabs().size(), 1u);
      // One comparison for both rounds: the old tab is still in place exactly when it was edited,
      // and the alert goes with it.
      EXPECT_EQ(model->tabs()[0] == tab, editedMeanwhile);
      EXPECT_EQ(alerts->shown.size(), editedMeanwhile ? 1u : 0u);
    }
    Prefs::resetForTesting();
  }
}

// A file that never stays as it is (a log another program appends to) is
// shown as it is after a while: the tab does not wait for it for ever.
TEST_F(WorkspaceTabTest, ACleanTabShowsAFileThatKeepsChangingAfterAWhile) {
  fileStates.clear();
  // A thousand different states outlast the 63 seconds this test simulates at about one look a
  // second, so the last state never gets to repeat and look settled.
  for (int kib = 1; kib <= 1000; ++kib) fileStates.push_back(std::to_string(kib) + " KiB");
  host.reply("/Connection.Create", json{{"connectionId", kConnection}});
  {
    std::unique_ptr<TabModel> model =
        tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf", "selected": true}])");
    auto tab = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
    load(*tab);
    host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
    deliver(json{{"_name", "/Document.OnFileChanged"}});
    loop.advance(3 * kSettleTime);
    EXPECT_EQ(model->tabs()[0], tab) << "a file being written is given time";
    // Sets only a bound: the tab waits for more than three steps but gives up within the following
    // minute. The exact limit is left open.
    loop.advance(std::chrono::minutes(1));
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_NE(model->tabs()[0], tab);
    EXPECT_TRUE(alerts->shown.empty());
  }
  Prefs::resetForTesting();
}

// The file a tab showed does not open when it reloads (still being written,
// or briefly unreadable). That is no sign it is gone: it stays among the
// recent documents, and the tab stays where it was, with the view it had,
// among the tabs the next start brings back; once the file changes again,
// the tab tries it again.
TEST_F(WorkspaceTabTest, AReloadThatFailsKeepsTheFileAmongTheRecentDocumentsAndTheTabsView) {
  // Codes 2 and 3 are the ones that make a tab forget its file on a first load. Here they follow a
  // successful load, and the file has to stay. The third pair closes the failed tab instead of
  // letting it try again.
  for (const auto& [errorCode, closeTheFailedTab] : {std::pair{2, false}, {3, false}, {2, true}}) {
    SCOPED_TRACE(::testing::Message() << errorCode << (closeTheFailedTab ? ", closed" : ""));
    forgotten.clear();
    fileStates = {"written"};
    host.reply("/Connection.Create", json{{"connectionId", kConnection}});
    {
      // A second engine on the next connection number, since deliver() speaks for the first. The
      // failure of the reload has to come from the connection that the fresh tab uses.
      testing::FakeEngine reopened{messengers.host(), kConnection + 1};
      // The failed tab's editor lets its connection go when the tab closes or gives way.
      reopened.replyLater("/Close");
      // The second tab keeps the model from being empty once the first is closed, and shows that
      // the failed tab stays in front of it.
      std::unique_ptr<TabModel> model =
          tabsOf(R"([{"type": "workspace", "url": "/docs/a.pdf", "selected": true},
                                        {"type": "workspace", "url": "/docs/b.pdf"}])");
      auto tab = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
      load(*tab);
      host.reply("/Connection.Create", json{{"connectionId", kConnection + 1}});
      deliver(json{{"_name", "/Document.OnFileChanged"}});
      // The file has a single state, so one step is enough for it to count as settled and for the
      // reload to begin.
      loop.advance(kSettleTime);
      auto fresh = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
      ASSERT_TRUE(fresh);
      ASSERT_NE(fresh, tab);
      // Lets the fresh tab make its connection before the failure is sent over it.
      loop.runUntilIdle();
      reopened.send(json{
          {"_name", "/DidFinishLoading"}, {"_success", false}, {"_error", "no"}, {"_errorCode", errorCode}});
      loop.runUntilIdle();
      ASSERT_TRUE(fresh->failedToOpen());
      EXPECT_TRUE(forgotten.empty());
      EXPECT_EQ(model->tabs()[0], fresh);
      // What a session would save now: the failed tab has no view of its own, so the viewport must
      // be the one the replaced tab had.
      const json kept = model->save();
      ASSERT_EQ(kept.size(), 2u);
      EXPECT_EQ(kept[0]["url"], "/docs/a.pdf");
      EXPECT_EQ(kept[0]["viewport"], *currentViewport);

      // Failing alone does not bring another attempt, or the tab would reload without end on a
      // file that stays broken.
      loop.advance(5 * kSettleTime);
      EXPECT_EQ(model->tabs()[0], fresh) << "the file has not changed since";
      if (closeTheFailedTab) {
        // A closed tab no longer looks at the file, nor comes back when it changes.
        ui::Future<bool> closing = model->closeTab(fresh);
        loop.runUntilIdle();
        ASSERT_TRUE(closing.isCompleted() && closing.value());
        // Taken after the close has completed, so that a look made on the way out is not held
        // against the closed tab.
        const int looksAtTheClose = fileLooks;
        fileStates = {"written again"};
        loop.advance(5 * kSettleTime);
        EXPECT_EQ(fileLooks, looksAtTheClose);
        ASSERT_EQ(model->tabs().size(), 1u);
        EXPECT_EQ(model->tabs()[0]->workspaceDocumentURL(), "/docs/b.pdf");
      } else {
        fileStates = {"written again"};
        // Two steps leave time for one look that finds the new state and one that finds it
        // unchanged.
        loop.advance(2 * kSettleTime);
        ASSERT_EQ(model->tabs().size(), 2u);
        auto third = std::dynamic_pointer_cast<EditorWorkspace>(model->tabs()[0]);
        ASSERT_TRUE(third);
        EXPECT_NE(third, fresh);
        EXPECT_EQ(model->selectedOrNull(), third);
        EXPECT_EQ(third->url(), "/docs/a.pdf");
        // The view has passed through a tab that never opened: zoom 2 on page 1 goes from the
        // first tab to the failed one to the third, instead of falling back to the preferred 1.5.
        EXPECT_EQ(openedWith(*third), *currentViewport) << "the view the tab had";
      }
    }
    Prefs::resetForTesting();
  }
}

}  // namespace
}  // namespace folivra
