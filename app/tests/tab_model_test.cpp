/*
 * Drives a real TabModel over fake documents on a virtual event loop, and checks restoring,
 * saving, opening, selecting and closing tabs. A typical test builds the model from a saved state,
 * scripts the answers of its fake workspaces, asks for a change, settles the loop and compares the
 * names of the tabs, which show order and selection at once. Opens that compare files on disk also
 * wait for a worker thread. Tests that must catch a change halfway attach a fake theatre view to
 * the model's controller. The last test runs on the application's fixture, because it needs stored
 * preferences.
 */
#include "tabs/tab_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/background_worker.h"
#include "home/home_tab.h"
#include "prefs.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fake_theatre_view.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_folder.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::FakeWorkspace;
using CloseAnswer = FakeWorkspace::CloseAnswer;

class TabModelTest : public ::testing::Test {
 protected:
  // The view was made on the model's controller, so it goes before the model, and the preferences
  // are reset once no model is left.
  ~TabModelTest() override {
    view.reset();
    model.reset();
    Prefs::resetForTesting();
  }

  // Replaces the current model, so references from an earlier call end here unless the test holds
  // the tab itself. The counters and the recent documents run on from one model to the next.
  TabModel& make(const json& saved = json::array()) {
    TabModelEnvironment environment;
    environment.workspaces.withURL = [this](const std::string& url, const json& state) {
      return std::make_shared<FakeWorkspace>(url, state);
    };
    // A new document has an empty URL, by which a test can tell it from a saved one.
    environment.workspaces.withNewDocument = [](const json&) { return std::make_shared<FakeWorkspace>(""); };
    // Reads the flag at the time of asking, so a test can begin the window's close in the middle
    // of its steps.
    environment.isWindowClosing = [this] { return windowClosing; };
    environment.addRecentDocument = [this](const std::string& url) { recents.push_back(url); };
    environment.fileWorker = &worker;
    TabModelCallbacks callbacks{[this] { ++closedAll; }, [this] { ++disposedAll; }};
    model = std::make_unique<TabModel>(std::move(callbacks), saved, std::move(environment));
    return *model;
  }

  // The tabs as "home/<mode>" or the document URL, the selected one marked.
  std::vector<std::string> names() const {
    std::vector<std::string> result;
    for (const TabPtr& tab : model->tabs()) {
      auto* home = dynamic_cast<HomeTab*>(tab.get());
      // What is not a Home tab is taken for a Workspace without a check; the environment above
      // makes no other kind.
      std::string name = home ? "home/" + home->activeMode().id : static_cast<Workspace&>(*tab).url();
      result.push_back((tab == model->selectedOrNull() ? "*" : "") + name);
    }
    return result;
  }

  // The cast is unchecked, so the index must be that of a document tab. It counts the tabs as they
  // are now: after a close the same index can mean another document.
  FakeWorkspace& workspace(int index) { return static_cast<FakeWorkspace&>(*model->tabs().at(index)); }

  // Saved tabs of documents with the given URLs, the last one selected.
  static json documents(std::initializer_list<const char*> urls) {
    json saved = json::array();
    for (const char* url : urls) saved.push_back({{"type", "workspace"}, {"url", url}});
    // Needs at least one URL, since the last entry is the one marked.
    saved.back()["selected"] = true;
    return saved;
  }

  static constexpr auto FakeTheatreViewFrame = testing::FakeTheatreView<TabPtr>::kFrame;

  // Runs every task, timers and animations included.
  void settle() { loop.runUntilEmpty(std::chrono::seconds(10)); }

  // Opens `urls` and settles once done: which files the tabs already show
  // is asked of the worker's thread, whose answer the loop waits for.
  void open(const std::vector<std::string>& urls) {
    model->openWorkspaces(urls);
    settleOpens();
  }

  // Settles until the opens asked for, and the check of the restored tabs,
  // are done.
  void settleOpens() {
    const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Settling alone cannot finish an open, because the answer comes from another thread in real
    // time. The loop therefore alternates between running what is due and waiting for the next
    // task, until the model reports no open in progress or the minute is over.
    for (settle(); model->isOpening() && loop.waitForDueTask(hang);) settle();
  }

  // Gives false for a refusal and also for a close that is still waiting after the loop has
  // settled. The tab is passed on as the caller's reference, so no extra owner is made here.
  bool close(const TabPtr& tab) {
    ui::Future<bool> closed = model->closeTab(tab);
    settle();
    return closed.isCompleted() && closed.value();
  }

  // Declared first and so destroyed last, after the worker, the model and the view.
  ui::VirtualEventLoop loop;
  BackgroundWorker worker;
  testing::LogCapture log;
  std::unique_ptr<TabModel> model;
  std::unique_ptr<testing::FakeTheatreView<TabPtr>> view;
  bool windowClosing = false;
  int closedAll = 0;
  int disposedAll = 0;
  std::vector<std::string> recents;
};

// Entries without a usable URL, of an unknown type or that are no object are dropped, and one Home
// tab stands in when nothing is left. With no mark the first tab is selected. With two marks the
// later one wins: a and home/compress are both marked, and home/compress is selected. A mode that
// is unknown or not a string becomes the default mode.
TEST_F(TabModelTest, RestoresSavedTabsOrOneHomeTab) {
  struct Case {
    json saved;
    std::vector<std::string> expected;
  } cases[] = {
      {json::array(), {"*home/default"}},
      {json::object({{"tabs", 1}}), {"*home/default"}},
      {json::parse(R"([{"type": "workspace", "url": ""}, {"type": "other", "url": "x"}, 5, {"type": "workspace"}])"),
       {"*home/default"}},
      {json::parse(R"([{"type": "workspace", "url": "a"}, {"type": "home", "mode": "split"}])"), {"*a", "home/split"}},
      {json::parse(R"([{"type": "workspace", "url": "a", "selected": true}, {"type": "other"},
                      {"type": "home", "mode": "compress", "selected": true}, {"type": "workspace", "url": "b"}])"),
       {"a", "*home/compress", "b"}},
      {json::parse(R"([{"type": "home", "mode": 3}, {"type": "home", "mode": "nothing"}, {"type": "home"}])"),
       {"*home/default", "home/default", "home/default"}},
  };
  for (const Case& c : cases) {
    make(c.saved);
    EXPECT_EQ(names(), c.expected) << c.saved.dump();
  }
}

TEST_F(TabModelTest, SavesEachTabWithTypeAndSelectionAndDropsUnsavedDocuments) {
  json restored = json::parse(R"([
    {"type": "workspace", "url": "a", "viewport": {"zoom": 2}, "extra": [1], "selected": true},
    {"type": "home", "mode": "split"}])");
  make(restored);
  model->openWorkspaceWithNewDocumentInput(json::array());
  settle();
  // The new document went in after the selected a, which moved the Home tab from index 1 to 2.
  model->select(model->tabs()[2]);
  ASSERT_EQ(model->tabs().size(), 3u);

  // Keys the model has no use for here, such as "extra", must come back unchanged. The unsaved
  // document has no entry, so the Home tab is at 1 again.
  json expected = restored;
  expected[0]["selected"] = false;
  expected[1]["selected"] = true;
  EXPECT_EQ(model->save(), expected);
}

// A file that could not be opened stays as its tab's failure for this run,
// but the next start does not bring the failure back.
TEST_F(TabModelTest, ATabWhoseFileCouldNotBeOpenedIsNotKept) {
  make(json::parse(R"([{"type": "workspace", "url": "a", "selected": true}, {"type": "workspace", "url": "gone"}])"));
  // Set before the tab is selected, because the selection is what starts the load.
  workspace(1).loadSucceeds = false;
  workspace(1).fileMissing = true;
  model->select(model->tabs()[1]);
  settle();
  ASSERT_EQ(model->tabs().size(), 2u);
  const json saved = model->save();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["url"], "a");
}

TEST_F(TabModelTest, ClosingTheSelectedTabSelectsItsRightThenLeftNeighbour) {
  make(documents({"a", "b", "c", "d"}));
  model->select(model->tabs()[1]);
  EXPECT_TRUE(close(model->tabs()[1]));
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*c", "d"}));

  // With d at the end there is no right neighbour, so the selection falls back to c.
  model->select(model->tabs()[2]);
  EXPECT_TRUE(close(model->tabs()[2]));
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*c"}));

  // Closing a tab that is not selected leaves the selection where it is.
  EXPECT_TRUE(close(model->tabs()[0]));
  EXPECT_EQ(names(), (std::vector<std::string>{"*c"}));
  EXPECT_EQ(closedAll, 0);
}

TEST_F(TabModelTest, ClosingTheLastTabKeepsItListedAndEndsTheWindowAfterItsDisposal) {
  make(documents({"a"}));
  TabPtr only = model->tabs()[0];
  EXPECT_TRUE(close(only));
  EXPECT_EQ(closedAll, 1);
  EXPECT_EQ(disposedAll, 1);
  // The tab stays in the list after its close, so a save made at this point still writes it.
  EXPECT_EQ(names(), (std::vector<std::string>{"*a"}));
  EXPECT_EQ(model->save()[0]["url"], "a");
}

TEST_F(TabModelTest, ARefusedOrFailedCloseKeepsTheTab) {
  make(documents({"a", "b"}));
  workspace(1).closeAnswer = CloseAnswer::refuse;
  EXPECT_FALSE(close(model->tabs()[1]));
  // After a refusal the document is not told to save or to discard anything.
  EXPECT_TRUE(workspace(1).dispositions.empty());

  workspace(1).closeAnswer = CloseAnswer::save;
  workspace(1).saveFails = true;
  EXPECT_FALSE(close(model->tabs()[1]));
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*b"}));

  workspace(1).saveFails = false;
  // Held here because the model lets go of a closed tab, and the lines below still ask it.
  TabPtr b = model->tabs()[1];
  EXPECT_TRUE(close(b));
  EXPECT_EQ(names(), (std::vector<std::string>{"*a"}));
  EXPECT_TRUE(b->closed());
  EXPECT_TRUE(close(b)) << "a closed tab answers that it closed";
  // The refusal, the failed save and the successful save make three; the request after the close
  // adds none.
  EXPECT_EQ(static_cast<FakeWorkspace&>(*b).shouldCloseCount, 3) << "without asking again";
  EXPECT_EQ(closedAll, 0);
}

// A second request while the save prompt is open (the close button, a key
// repeat, the window's close) shares the first one's prompt and outcome; a
// refusal lets the next request ask again, a close answers it at once.
TEST_F(TabModelTest, ATabIsAskedOnceHoweverOftenItsCloseIsRequested) {
  struct Case {
    std::vector<const char*> urls;
    TabCloseDisposition answer;
    bool closes;
    std::vector<std::string> after;
    int closedAll;
  } cases[] = {
      {{"a", "b"}, TabCloseDisposition::discardChanges, true, {"*a"}, 0},
      {{"a", "b"}, TabCloseDisposition::cancel, false, {"a", "*b"}, 0},
      {{"b"}, TabCloseDisposition::save, true, {"*b"}, 1},
  };
  for (const Case& c : cases) {
    json saved = json::array();
    for (const char* url : c.urls) saved.push_back({{"type", "workspace"}, {"url", url}});
    saved.back()["selected"] = true;
    make(saved);
    // The counters are not reset by make(), and the last case ends with both at 1.
    closedAll = disposedAll = 0;
    // Keeps the fake alive for the reference below, also after the model has dropped the tab.
    TabPtr b = model->tabs().back();
    auto& fake = static_cast<FakeWorkspace&>(*b);
    fake.closeAnswer = CloseAnswer::pending;
    ui::Future<bool> first = model->closeTab(b);
    // Reaches the same tab, since the last one is marked as selected. The third request comes
    // after the loop has settled, with the prompt still open.
    ui::Future<bool> second = model->closeSelectedTab();
    settle();
    ui::Future<bool> third = model->closeTab(b);
    settle();
    EXPECT_EQ(fake.shouldCloseCount, 1) << c.urls.size();
    // One answer completes the three futures with the same outcome.
    fake.pendingAnswer.complete(c.answer);
    settle();
    for (const ui::Future<bool>* outcome : {&first, &second, &third}) {
      ASSERT_TRUE(outcome->isCompleted());
      EXPECT_EQ(outcome->value(), c.closes) << c.urls.size();
    }
    EXPECT_EQ(names(), c.after);
    EXPECT_EQ(closedAll, c.closedAll);
    EXPECT_EQ(disposedAll, c.closedAll);

    // A tab that has closed answers without asking, so its count stays at 1. After the refusal
    // this is a new request, which asks once more and makes it 2.
    fake.closeAnswer = CloseAnswer::discard;
    EXPECT_TRUE(close(b));
    EXPECT_EQ(fake.shouldCloseCount, c.closes ? 1 : 2);
    EXPECT_EQ(closedAll, c.closedAll) << "the window ends once";
  }
}

// While a closed tab's removal animates it is still listed: closing it again
// must not count it as gone a second time and end the window with the other
// tab never asked.
TEST_F(TabModelTest, ATabWhoseRemovalAnimatesDoesNotCloseAgain) {
  make(documents({"a", "b"}));
  view = std::make_unique<testing::FakeTheatreView<TabPtr>>(model->controller());
  TabPtr a = model->tabs()[0];
  auto& fakeA = workspace(0);
  auto& fakeB = workspace(1);
  ui::Future<bool> first = model->closeTab(a);
  // Runs only what is due now; settle() would carry the animation to its end and the tab would no
  // longer be listed.
  loop.runUntilIdle();
  ASSERT_TRUE(first.isCompleted());
  ASSERT_EQ(model->indexOf(*a), 0) << "still listed while its removal waits for the strip";
  ui::Future<bool> again = model->closeTab(a);
  loop.runUntilIdle();
  EXPECT_TRUE(again.isCompleted() && again.value());
  // The second request is answered with true but does not dispose of the document again.
  EXPECT_EQ(fakeA.dispositions.size(), 1u);
  settle();
  EXPECT_EQ(closedAll, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"*b"}));
  EXPECT_EQ(fakeB.shouldCloseCount, 0);
}

TEST_F(TabModelTest, ClosingTheOnlyShownTabWhileANewOneIsQueuedHandsTheSelectionToTheNewOne) {
  make(documents({"a", "b"}));
  view = std::make_unique<testing::FakeTheatreView<TabPtr>>(model->controller());
  model->select(model->tabs()[0]);
  ui::unawaited(model->closeTab(model->tabs()[1]));
  // After one frame the removal of b is running, so a change asked for now has to queue behind it.
  loop.advance(FakeTheatreViewFrame);
  ASSERT_TRUE(model->controller().isAnimating());
  model->openHome();
  // The two counts differ while a change is queued: tabs() has a alone, and length() also counts
  // the Home tab to come. Going by tabs() would make a the last tab and end the window.
  ASSERT_EQ(model->tabs().size(), 1u);
  ASSERT_EQ(model->length(), 2) << "the Home tab waits for the removal's animation";

  EXPECT_TRUE(close(model->tabs()[0]));
  EXPECT_EQ(closedAll, 0) << "a tab is still to come";
  EXPECT_EQ(names(), (std::vector<std::string>{"*home/default"}));
}

TEST_F(TabModelTest, AClosedTabIsFreedOnceItHasLetGo) {
  make(documents({"a", "b", "c"}));
  // A weak pointer, because a TabPtr kept by the test would itself hold the tab.
  std::weak_ptr<TabData> b = model->tabs()[1];
  EXPECT_TRUE(close(model->tabs()[1]));
  EXPECT_TRUE(b.expired());
}

TEST_F(TabModelTest, CloseOthersAndCloseRightStopAtTheFirstRefusal) {
  make(documents({"a", "b", "c", "d"}));
  workspace(2).closeAnswer = CloseAnswer::refuse;
  // Here a closes, c refuses, and d is left alone although it would have agreed.
  ui::unawaited(model->closeOthers(model->tabs()[1]));
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "*d"}));

  // b, c, d: c still refuses, so d stays too.
  ui::unawaited(model->closeRightTabs(model->tabs()[0]));
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "*d"}));

  ui::unawaited(model->closeRightTabs(model->tabs()[2]));
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "*d"})) << "nothing is right of the last tab";

  // After a has gone, index 1 is c. It now agrees, so c and d both close and the selection moves
  // from d to b.
  workspace(1).closeAnswer = CloseAnswer::discard;
  ui::unawaited(model->closeRightTabs(model->tabs()[0]));
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"*b"}));
}

TEST_F(TabModelTest, SelectingNextAndPreviousWrapsAround) {
  make(documents({"a", "b", "c"}));
  // The last tab, c, is selected, so the next one is a, and the one before a is c again. A single
  // tab is its own neighbour on both sides.
  model->selectNextTab();
  EXPECT_EQ(names()[0], "*a");
  model->selectPrevTab();
  EXPECT_EQ(names()[2], "*c");

  make(documents({"a"}));
  model->selectNextTab();
  model->selectPrevTab();
  EXPECT_EQ(names(), (std::vector<std::string>{"*a"}));
}

TEST_F(TabModelTest, SelectingLoadsTheDocumentAndUnselectsThePrevious) {
  make(documents({"a", "b"}));
  int aNotices = 0;
  (void)model->tabs()[0]->addListener([&] { ++aNotices; });
  model->select(model->tabs()[0]);
  EXPECT_EQ(workspace(0).loads, 1);
  EXPECT_TRUE(model->tabs()[0]->selected());
  EXPECT_FALSE(model->tabs()[1]->selected());
  EXPECT_GT(aNotices, 0);

  windowClosing = true;
  model->select(model->tabs()[1]);
  // b was marked as selected in the saved state, so the count of 0 also shows that restoring the
  // tabs had not loaded it by itself.
  EXPECT_EQ(workspace(1).loads, 0) << "no tab starts loading while the window closes";
}

TEST_F(TabModelTest, OpeningADocumentReplacesASelectedHomeTabElseInsertsAfterTheSelection) {
  make(json::parse(R"([{"type": "workspace", "url": "a"}, {"type": "home", "selected": true},
                       {"type": "workspace", "url": "z"}])"));
  std::vector<WindowTabEvent::Kind> events;
  auto subscription = model->events().listen([&](const WindowTabEvent& event) { events.push_back(event.kind); });

  // The empty URL is skipped. The new tab is inserted before the Home tab is removed, as the order
  // of the events shows.
  open({"", "b"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*b", "z"}));
  EXPECT_EQ(events, (std::vector{WindowTabEvent::Kind::insert, WindowTabEvent::Kind::remove}));

  open({"c"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "*c", "z"}));

  // Several files keep their order behind the selected c, and the last of them ends up selected.
  open({"d", "e", "f"});
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c", "d", "e", "*f", "z"}));
  EXPECT_EQ(recents, (std::vector<std::string>{"b", "c", "d", "e", "f"}));
}

// Files under a scratch folder with every way to spell them: "x" holds
// doc.pdf, other.pdf, alias.pdf (a link to doc.pdf) and the folder "sub";
// "linked" is a link to "x".
struct SpellingsOfFiles {
  SpellingsOfFiles() {
    const std::filesystem::path folder = scratch.path() / "x";
    // Creates "x" together with "sub", so it has to come before the link and the files that lie in
    // "x".
    std::filesystem::create_directories(folder / "sub");
    std::filesystem::create_directory_symlink(folder, scratch.path() / "linked");
    std::ofstream(folder / "doc.pdf") << "%PDF-1.4";
    std::ofstream(folder / "other.pdf") << "%PDF-1.4";
    std::filesystem::create_symlink(folder / "doc.pdf", folder / "alias.pdf");
  }
  std::string at(const std::string& path) const { return (scratch.path() / path).string(); }
  // Constructed before the constructor's body fills it, and it keeps the files on disk for as long
  // as this object lives.
  testing::ScratchFolder scratch;
};

// Two tabs on one file would each save over the other's changes: opening a
// file that a tab shows, however its path is spelled, selects that tab. A
// file not on disk is no other's: its open goes ahead and fails as usual.
TEST_F(TabModelTest, OpeningAFileThatATabShowsSelectsThatTab) {
  const SpellingsOfFiles files;
  auto at = [&](const std::string& path) { return files.at(path); };
  const std::string file = at("x/doc.pdf"), other = at("x/other.pdf");
  struct Case {
    std::vector<std::string> opened;
    std::vector<std::string> expected;
  } cases[] = {
      {{file}, {"*doc", "gone", "z"}},
      {{other, file, other}, {"doc", "gone", "z", "*other"}},
      {{at("linked/doc.pdf")}, {"*doc", "gone", "z"}},
      {{at("x/./doc.pdf")}, {"*doc", "gone", "z"}},
      {{at("x/sub/../doc.pdf")}, {"*doc", "gone", "z"}},
      {{at("x/alias.pdf")}, {"*doc", "gone", "z"}},
      {{other, at("linked/other.pdf"), at("x/./other.pdf")}, {"doc", "gone", "z", "*other"}},
      {{at("linked/gone.pdf")}, {"doc", "gone", "z", "*gone"}},
  };
  for (const Case& c : cases) {
    // Each case starts with z selected, so a mark on doc shows that the open moved the selection.
    // The tab for gone.pdf has no file behind it, which is why its second spelling gets a tab of
    // its own at the end.
    make(json::array({{{"type", "workspace"}, {"url", file}},
                      {{"type", "workspace"}, {"url", at("x/gone.pdf")}},
                      {{"type", "workspace"}, {"url", "z"}, {"selected", true}}}));
    open(c.opened);
    std::vector<std::string> shown;
    for (std::string name : names()) {
      // The mark is set aside first, because taking the stem drops everything before the last
      // slash, the mark included.
      const bool selected = name.starts_with("*");
      name = std::filesystem::path(name.substr(selected ? 1 : 0)).stem().string();
      shown.push_back((selected ? "*" : "") + name);
    }
    EXPECT_EQ(shown, c.expected) << c.opened.back();
  }

  // An open made while the one before it still asks the disk is compared
  // with the tab that one makes.
  make(documents({"z"}));
  model->openWorkspaces({other});
  open({at("linked/other.pdf")});
  EXPECT_EQ(names(), (std::vector<std::string>{"z", "*" + other}));
}

// A tab that could not open its file (written at that moment, a wrong
// password) is still the file's one tab: opening the file again, however
// spelled, tries anew in its place instead of opening a second tab.
TEST_F(TabModelTest, OpeningAFileWhoseTabFailedToOpenItTriesAnewInThatTab) {
  const SpellingsOfFiles files;
  auto at = [&](const std::string& path) { return files.at(path); };
  const std::string file = at("x/doc.pdf");
  for (const std::string& opened : {file, at("linked/doc.pdf")}) {
    SCOPED_TRACE(opened);
    make(json::array({{{"type", "workspace"}, {"url", file}, {"viewport", {{"zoom", 2}}}},
                      {{"type", "workspace"}, {"url", "z"}, {"selected", true}}}));
    // The load must fail on the first selection, so this comes before it. Selecting z afterwards
    // makes sure that the later open has to bring the selection back.
    workspace(0).loadSucceeds = false;
    model->select(model->tabs()[0]);
    settle();
    ASSERT_TRUE(workspace(0).failedToOpen());
    model->select(model->tabs()[1]);
    settle();
    // Holding the old tab keeps its address in use, so the comparison below cannot be met by a new
    // tab placed at the same address.
    const TabPtr failed = model->tabs()[0];
    open({opened});
    // The tab keeps its own spelling of the path, also when the file was opened through the link,
    // and the recent documents get that spelling too.
    EXPECT_EQ(names(), (std::vector<std::string>{"*" + file, "z"}));
    EXPECT_NE(model->tabs()[0], failed);
    // This is the new tab's fake, which has counted its own load alone. The viewport shows that
    // the state of the failed tab was handed on.
    EXPECT_EQ(workspace(0).loads, 1);
    EXPECT_EQ(workspace(0).props()["viewport"], json({{"zoom", 2}}));
    EXPECT_EQ(recents.back(), file);
  }
}

// A saved state that names one file under two spellings restores one tab
// on it, the first; the selection of a later one goes to it. A file not on
// disk is no other's.
TEST_F(TabModelTest, ARestoredStateShowsEachFileOnce) {
  const SpellingsOfFiles files;
  auto at = [&](const std::string& path) { return files.at(path); };
  // The saved tabs: "home", else a document's path; "*" marks the selected.
  auto saved = [](const std::vector<std::string>& tabs) {
    json list = json::array();
    for (std::string tab : tabs) {
      const bool selected = tab.starts_with("*");
      if (selected) tab.erase(0, 1);
      json map = tab == "home" ? json{{"type", "home"}} : json{{"type", "workspace"}, {"url", tab}};
      if (selected) map["selected"] = true;
      list.push_back(std::move(map));
    }
    return list;
  };
  const std::string doc = at("x/doc.pdf"), other = at("x/other.pdf");
  struct Case {
    std::vector<std::string> saved;
    std::vector<std::string> expected;
  } cases[] = {
      {{doc, "*" + at("linked/doc.pdf")}, {"*" + doc}},
      {{"*" + doc, at("x/./doc.pdf"), other, at("x/sub/../doc.pdf")}, {"*" + doc, other}},
      {{"home", at("x/alias.pdf"), other, "*" + doc}, {"home/default", "*" + at("x/alias.pdf"), other}},
      {{doc, "*" + other, doc}, {doc, "*" + other}},
      {{at("x/gone.pdf"), "*" + at("linked/gone.pdf")}, {at("x/gone.pdf"), "*" + at("linked/gone.pdf")}},
  };
  for (const Case& c : cases) {
    make(saved(c.saved));
    // The spellings are compared on the worker's thread, so the doubled tabs go only after this
    // wait. In the third case alias.pdf comes first and stays, and the mark on the later doc.pdf
    // passes to it.
    settleOpens();
    EXPECT_EQ(names(), c.expected) << saved(c.saved).dump();
    EXPECT_EQ(model->save().size(), c.expected.size());
  }

  // An open asked for while the disk is asked is compared with the tabs
  // that stay.
  make(saved({doc, "*" + at("linked/doc.pdf")}));
  // Asked for before the check of the restored tabs is done; the three spellings must still end as
  // one tab.
  open({at("x/alias.pdf")});
  EXPECT_EQ(names(), (std::vector<std::string>{"*" + doc}));
}

TEST_F(TabModelTest, ANewTabBesideASingleOneAppearsWithoutAnimation) {
  make();
  view = std::make_unique<testing::FakeTheatreView<TabPtr>>(model->controller());
  model->openHome();
  settle();
  EXPECT_TRUE(view->stageCalls.empty());
  // The end of the change is counted even though the view was not asked to stage anything.
  EXPECT_EQ(model->animationEndCounter().value(), 1);

  // With two tabs already there, the third is staged as an insertion.
  model->openHome();
  settle();
  EXPECT_EQ(view->stageCalls, (std::vector<std::string>{"insert"}));
  EXPECT_EQ(names(), (std::vector<std::string>{"home/default", "home/default", "*home/default"}));
  EXPECT_EQ(model->animationEndCounter().value(), 2);
}

TEST_F(TabModelTest, HomeCommandsSwitchASelectedHomeTabOrOpenOne) {
  make();
  model->openHomeWithIntent(ToolSplitIntent());
  EXPECT_EQ(names(), (std::vector<std::string>{"*home/split"}));
  // This intent leaves the selected Home tab in its split mode.
  model->openHomeWithIntent(ToolBatchSignIntent());
  EXPECT_EQ(names(), (std::vector<std::string>{"*home/split"}));

  model->openWorkspaces({"a"});
  model->openHomeWithIntent(ToolBatchSignIntent());
  model->openHomeWithIntent(ToolSplitIntent());
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*home/split"}));

  // From here on the three requests below must change nothing.
  windowClosing = true;
  model->openHome();
  model->openHomeWithIntent(ToolMergeIntent());
  model->openWorkspaces({"b"});
  settle();
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "*home/split"}));
}

TEST_F(TabModelTest, ClosingEveryTabWaitsForARunningAnimation) {
  make(documents({"a", "b", "c"}));
  view = std::make_unique<testing::FakeTheatreView<TabPtr>>(model->controller());
  // Keeps b readable after it has closed, since the model drops it.
  std::shared_ptr<TabData> b = model->tabs()[1];
  workspace(1).closeAnswer = CloseAnswer::save;
  ui::unawaited(model->closeTab(model->tabs()[0]));
  // Stops partway through the removal of a, so that the request to close the rest meets a running
  // animation.
  loop.advance(std::chrono::milliseconds(20));
  ASSERT_TRUE(model->controller().isAnimating());

  windowClosing = true;
  ui::Future<bool> closedAll_ = model->shouldCloseAllTabs();
  settle();
  ASSERT_TRUE(closedAll_.isCompleted());
  EXPECT_TRUE(closedAll_.value());
  EXPECT_EQ(closedAll, 1);
  EXPECT_EQ(static_cast<FakeWorkspace&>(*b).dispositions, std::vector{TabCloseDisposition::save});
  // Both b and c are closed, but the last one stays listed, as when a single tab is closed.
  EXPECT_EQ(names(), (std::vector<std::string>{"*c"}));
  EXPECT_EQ(disposedAll, 1);
}

TEST_F(TabModelTest, ARefusalCallsOffClosingEveryTab) {
  make(documents({"a", "b", "c"}));
  workspace(1).closeAnswer = CloseAnswer::pending;
  windowClosing = true;
  ui::Future<bool> closed = model->shouldCloseAllTabs();
  settle();
  EXPECT_FALSE(closed.isCompleted());
  // Animations are switched off while the tabs close one after another; the refusal below must
  // bring them back.
  EXPECT_EQ(model->controller().animationDuration(), ui::Duration::zero());

  // By now a has closed, so b has moved to index 0. Its refusal ends the round before c, now at
  // index 1, is asked.
  workspace(0).pendingAnswer.complete(TabCloseDisposition::cancel);
  settle();
  ASSERT_TRUE(closed.isCompleted());
  EXPECT_FALSE(closed.value());
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "*c"}));
  EXPECT_EQ(workspace(1).shouldCloseCount, 0);
  EXPECT_NE(model->controller().animationDuration(), ui::Duration::zero());
  EXPECT_EQ(closedAll, 0);
}

TEST_F(TabModelTest, NotifiesOnTheNextTurnAndNotAtAllWhileTheWindowCloses) {
  make(documents({"a", "b"}));
  int notices = 0;
  (void)model->addListener([&] { ++notices; });
  model->selectNextTab();
  // The listener is called from the loop and not from within the selection.
  EXPECT_EQ(notices, 0);
  settle();
  EXPECT_EQ(notices, 1);

  windowClosing = true;
  model->openHome();
  model->selectNextTab();
  settle();
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace folivra

namespace folivra::testing {
namespace {

// Stands on the application's fixture, whose started window supplies the stored preferences that
// the test below depends on.
class TabModelPrefsTest : public AppFixture {};

TEST_F(TabModelPrefsTest, WithTabsAlwaysShownEveryNewTabIsAnimatedAndPreferenceChangesNotify) {
  startWindow({{"prefs", {{"alwaysShowTabs", true}}}});
  TabModel model({}, nlohmann::json::array(), {.isWindowClosing = [] { return false; }});
  // Declared after the model, so it is destroyed before the controller it is attached to.
  FakeTheatreView<TabPtr> view(model.controller());
  // This is the second tab beside a single one, which goes unstaged without the preference and is
  // staged with it.
  model.openHome();
  loop.runUntilEmpty();
  EXPECT_EQ(view.stageCalls, std::vector<std::string>{"insert"});

  // Counting begins after the loop has run empty, so notices from opening the Home tab are not
  // included.
  int notices = 0;
  (void)model.addListener([&] { ++notices; });
  Prefs::instance().setAlwaysShowTabs(false);
  loop.runUntilIdle();
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace folivra::testing
