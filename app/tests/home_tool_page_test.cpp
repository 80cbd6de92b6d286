/*
 * Exercises the behaviour that tool pages inherit from HomeModeState, using a small probe page in
 * place of a real tool. A run goes from Go through shouldStart() to startImpl(), which writes one
 * file per item and registers it as a temporary result. The test then calls finish() itself, which
 * opens the finished dialog, and a save there reaches saveImpl(), which moves the registered
 * files. Counters and the scratch path sit on the widget, so they can still be read once the
 * page's state is gone. The tests cover the buttons, the list, saving, and the cleanup of results
 * nobody saved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "actions/intents.h"
#include "controls/buttons.h"
#include "home/finished_dialog.h"
#include "home/home_blocks.h"
#include "home/home_mode_widget.h"
#include "tests/support/home_fixture.h"
#include "tests/support/scratch_folder.h"
#include "ui/material/progress_indicator.h"

namespace folivra {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// A tool page whose run writes one result per file into the scratch folder
// and whose save moves them to the chosen folder (or beside the sources).
class ProbePage : public HomeModeWidget {
 public:
  // The intent type ties the page to the Combine mode.
  explicit ProbePage(fs::path scratch) : HomeModeWidget(typeid(ToolMergeIntent)), scratch(std::move(scratch)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  fs::path scratch;
  // Outlive the page's state.
  std::shared_ptr<int> cancels = std::make_shared<int>(0);
  // The state sees its widget only as const. Counting through a pointer lets it change the number
  // all the same.
  std::shared_ptr<int> starts = std::make_shared<int>(0);
  // Set: a start waits for this answer.
  std::optional<ui::Completer<bool>> startAnswer;
};

// Opens finish() to the tests, which call it where a real tool would react to the end of its work.
// Progress and the save folder are plain fields for the same reason: a test sets them directly.
class ProbeState : public HomeModeState {
 public:
  using HomeModeState::finish;

  double progressValue = 0;
  // Saving over the sources goes here.
  fs::path sourceFolder;

 protected:
  ui::WidgetRef buildContent(ui::BuildContext&) override {
    return ui::Column({.children = {buildInputSection(
                                        [this](std::optional<int>, const HomeFileItemPtr& item) -> ui::WidgetRef {
                                          // The same builder makes the heading and the rows. A
                                          // null item stands for the heading, which shows \"Name\"
                                          // in place of a path.
                                          return ui::Row({.children = {ui::Expanded({.child = lvText(item ? item->url : "Name", !item)}),
                                                                       buildRemoveItemButton(item)}});
                                        }),
                                    buildSubmitSection("Go", 96)}});
  }
  // Makes the page read the number of pages of each file added, which the tests supply through
  // pagesOf.
  bool readsPageCounts() const override { return true; }
  ui::Future<bool> shouldStart() override {
    const auto& probe = dynamic_cast<const ProbePage&>(widget());
    // Without a startAnswer the run is agreed to at once. With one it stays undecided until the
    // test completes it.
    return probe.startAnswer ? probe.startAnswer->future() : ui::Future<bool>::fromValue(true);
  }
  void startImpl() override {
    ++*dynamic_cast<const ProbePage&>(widget()).starts;
    const fs::path& scratch = dynamic_cast<const ProbePage&>(widget()).scratch;
    for (std::size_t i = 0; i < items().size(); ++i) {
      // The number goes on from run to run: two files give result-0 and result-1, and the next run
      // result-2 and result-3. A new run thus never writes under an old name, and a test can tell
      // that the old files were deleted.
      fs::path result = scratch / ("result-" + std::to_string(results_++) + ".pdf");
      std::ofstream(result) << "%PDF";
      // From here on the base class knows the file and deletes it if it is not saved.
      keepTemporaryResult(result);
    }
  }
  void cancelImpl() override { ++*dynamic_cast<const ProbePage&>(widget()).cancels; }
  double progress() const override { return progressValue; }
  ui::Future<bool> saveImpl(std::optional<std::string> destination) override {
    // No destination means a save over the sources, for which sourceFolder has to be set
    // beforehand. Either way the result keeps its file name.
    fs::path folder = destination ? fs::path(*destination) : sourceFolder;
    std::vector<ResultMove> moves;
    for (const fs::path& result : temporaryResults()) moves.push_back({result, folder / result.filename()});
    return moveResults(std::move(moves), folder);
  }

 private:
  int results_ = 0;
};

// Defined down here because make_unique needs the complete ProbeState, which itself uses
// ProbePage.
std::unique_ptr<ui::StateBase> ProbePage::createState() const { return std::make_unique<ProbeState>(); }

class ToolPageTest : public testing::HomeFixture {
 protected:
  // Members are initialised before the constructor's body runs, so `probe` exists by the time it
  // is shown.
  ToolPageTest() { showProbe(); }

  void showProbe() { show(HomeSectionContainer({.children = {ui::Expanded({.child = probe})}})); }

  // Throws when no page is mounted. The state is looked up on each call, since a page shown again
  // has a new one.
  ProbeState& page() { return dynamic_cast<ProbeState&>(*pageStates().at(0)); }

  // The user adds files through the add button and the open panel.
  void addFiles(const std::vector<std::string>& paths) {
    // The answer has to be in place before the tap, which makes the page ask for it.
    host.reply("/OpenPanel.Open", json{{"items", paths}});
    tester->tap(icon("common-file-text-add"));
    settle();
  }
  // Whether the icon button that shows that icon can be pressed.
  // The last one, for the rows' buttons.
  bool enabled(const std::string& iconName) const {
    // Goes through all the buttons without stopping, so the last match wins. A missing button
    // throws, as otherwise it would pass for a disabled one.
    std::optional<bool> found;
    for (ui::Element* element : tester->elements(ui::find::byType<MyIconButton>())) {
      const auto& button = dynamic_cast<const MyIconButton&>(element->widget());
      auto* shown = dynamic_cast<const SVGIcon*>(button.args.icon.get());
      if (shown && shown->args.name == iconName) found = bool(button.args.onPressed);
    }
    if (!found) throw std::runtime_error("no button with " + iconName);
    return *found;
  }
  // Refers to the widget mounted at the moment. Ask again after anything that rebuilds the page
  // instead of keeping the reference.
  const HomeButton& button(const std::string& label) const {
    for (ui::Element* element : tester->elements(ui::find::byType<HomeButton>())) {
      const auto& shown = dynamic_cast<const HomeButton&>(element->widget());
      if (shown.args.label == label) return shown;
    }
    throw std::runtime_error("no button " + label);
  }
  void press(const std::string& label) {
    tester->tap(ui::find::text(label));
    settle();
  }
  // Runs the page and finishes it; the dialog is shown.
  ui::Future<void> runToTheDialog(bool canSave = true, bool chooseFolder = true) {
    // Go has already written the results when finish() is called. The future returned completes
    // when the dialog closes, so it tells a test whether the dialog was left or is still waiting.
    press("Go");
    ui::Future<void> finished = page().finish(canSave, chooseFolder, "Done!");
    settle();
    return finished;
  }
  bool dialogShown() const { return tester->any(ui::find::byType<FinishedDialog>()); }

  testing::ScratchFolder scratch;
  std::shared_ptr<ProbePage> probe = std::make_shared<ProbePage>(scratch.path());
};

TEST_F(ToolPageTest, AddsEachFileOnceReadsItsPagesAndScrollsToTheEnd) {
  pagesOf = {{"/a.pdf", 3}, {"/b.pdf", 7}};
  addFiles({"/a.pdf"});
  // Of these 42 paths \"/a.pdf\" is already listed, so 41 are new and the list ends with 42.
  std::vector<std::string> more{"/a.pdf", "/b.pdf"};
  for (int i = 0; i < 40; ++i) more.push_back("/more-" + std::to_string(i) + ".pdf");
  addFiles(more);

  std::vector<std::string> listed = urls(page());
  ASSERT_EQ(listed.size(), 42u);
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + 3),
            (std::vector<std::string>{"/a.pdf", "/b.pdf", "/more-0.pdf"}));
  EXPECT_EQ(page().items()[0]->pages, 3);
  EXPECT_EQ(page().items()[1]->pages, 7);
  EXPECT_EQ(page().items()[2]->pages, 0) << "a file the engine cannot read counts no pages";

  // The controller has a position only while a scroll view is attached to it.
  ui::ScrollPosition* position = page().scrollController().position();
  ASSERT_NE(position, nullptr);
  EXPECT_GT(position->maxScrollExtent(), 0);
  EXPECT_EQ(position->pixels(), position->maxScrollExtent());
}

TEST_F(ToolPageTest, ButtonsFollowThePhaseAndTheProgressBarHasAFloor) {
  EXPECT_FALSE(button("Go").args.enabled) << "nothing to run on";
  addFiles({"/a.pdf", "/b.pdf"});
  EXPECT_TRUE(button("Go").args.enabled);
  EXPECT_FALSE(button("Cancel").args.visible);

  press("Go");
  EXPECT_EQ(page().phase(), ModulePhase::running);
  EXPECT_FALSE(button("Go").args.enabled);
  EXPECT_TRUE(button("Cancel").args.visible);
  EXPECT_FALSE(enabled("common-file-text-add"));
  EXPECT_FALSE(enabled("synchronize-arrow"));
  EXPECT_FALSE(enabled("bin-1"));

  struct Case {
    double progress;
    double shown;
  };
  // Less than a tenth is drawn as a tenth: 0 and 0.05 both show 0.1, while 0.5 and 1 are drawn as
  // they are.
  for (Case c : {Case{0, 0.1}, Case{0.05, 0.1}, Case{0.5, 0.5}, Case{1, 1}}) {
    page().progressValue = c.progress;
    // progressValue is a plain field, so the page has to be told to build again.
    page().setState();
    tester->pump();
    EXPECT_DOUBLE_EQ(*tester->widget<ui::LinearProgressIndicator>(ui::find::byType<ui::LinearProgressIndicator>())
                          .args.value,
                     c.shown)
        << c.progress;
  }

  // Not waited for, as it completes only once the dialog has been closed.
  ui::unawaited(page().finish(true, true, "Done!"));
  settle();
  EXPECT_EQ(page().phase(), ModulePhase::finished);
  // This Cancel is the dialog's. It closes the dialog without calling cancelImpl(), which is why
  // the count at the end is 1 and not 2.
  press("Cancel");
  EXPECT_TRUE(button("Go").args.enabled) << "a finished run may run again";
  EXPECT_FALSE(button("Cancel").args.visible);

  press("Go");
  press("Cancel");
  EXPECT_EQ(page().phase(), ModulePhase::none);
  EXPECT_EQ(*probe->cancels, 1);
}

TEST_F(ToolPageTest, SwapMovesAnItemBeforeTheOneThatWasAtTheTarget) {
  struct Case {
    int from, to;
    std::vector<std::string> order;
  };
  // The target counts positions before the item is taken out. With a, b, c, moving 0 to 2 puts a
  // before c and gives b, a, c. Moving 0 to 3, one past the end, gives b, c, a.
  for (const Case& c : {Case{0, 3, {"/b.pdf", "/c.pdf", "/a.pdf"}}, Case{2, 0, {"/c.pdf", "/a.pdf", "/b.pdf"}},
                        Case{0, 2, {"/b.pdf", "/a.pdf", "/c.pdf"}}, Case{1, 1, {"/a.pdf", "/b.pdf", "/c.pdf"}}}) {
    // Each case needs the original order again, and files still listed would not be added a second
    // time.
    page().clearItems();
    addFiles({"/a.pdf", "/b.pdf", "/c.pdf"});
    page().swap(c.from, c.to);
    EXPECT_EQ(urls(page()), c.order) << c.from << " to " << c.to;
  }
}

TEST_F(ToolPageTest, CancelInTheFinishedDialogKeepsTheListAndItsMarks) {
  addFiles({"/a.pdf", "/b.pdf"});
  ui::Future<void> finished = runToTheDialog();
  // Marked by hand, because the probe's run marks nothing.
  for (const HomeFileItemPtr& item : page().items()) item->done = true;
  press("Cancel");
  EXPECT_TRUE(finished.isCompleted());
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(page().phase(), ModulePhase::finished);
  ASSERT_EQ(page().items().size(), 2u);
  EXPECT_TRUE(page().items()[0]->done && page().items()[1]->done);

  press("Go");
  EXPECT_FALSE(page().items()[0]->done || page().items()[1]->done) << "a new run clears the marks";
}

TEST_F(ToolPageTest, SaveAsCancelledInThePanelKeepsTheDialog) {
  addFiles({"/a.pdf"});
  ui::Future<void> finished = runToTheDialog();
  // An empty list is how the panel reports that the user cancelled.
  host.reply("/OpenPanel.Open", json{{"items", json::array()}});
  press("Save As...");
  EXPECT_TRUE(dialogShown());
  EXPECT_TRUE(tester->any(ui::find::text("Save As...")));
  EXPECT_FALSE(finished.isCompleted());
  json asked = host.receivedNamed("/OpenPanel.Open").back();
  EXPECT_EQ(asked["canChooseDirectories"], true);
  EXPECT_EQ(asked["canChooseFiles"], false);
}

// A save that fails leaves the saving state, shows the error and offers the
// buttons again with the list kept; a later save that works closes with
// success, resets the page and shows the destination.
TEST_F(ToolPageTest, AFailedSaveShowsTheErrorAndLetsTheUserTryAgain) {
  // An ordinary file, so no folder can be made beneath it.
  fs::path blocker = scratch.path() / "not-a-folder";
  std::ofstream(blocker) << "x";
  struct Case {
    std::string name;
    std::function<void(ProbeState&)> breakIt;
  };
  std::vector<Case> cases{
      {"the folder cannot be made", [&](ProbeState& page) { page.sourceFolder = blocker / "inside"; }},
      {"a move fails after another worked",
       [&](ProbeState& page) {
         // The first result can still be moved, but the name of the last one is taken by a folder
         // that is not empty.
         page.sourceFolder = scratch.path() / "out";
         // A folder in the way of the second result.
         fs::create_directories(page.sourceFolder / page.temporaryResults().back().filename() / "taken");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page().reset();
    settle();
    addFiles({"/a.pdf", "/b.pdf"});
    ui::Future<void> finished = runToTheDialog();
    // Done after the run, since the second case needs the names of the results.
    c.breakIt(page());
    press("Save");
    // The save goes on past a single settle, so wait until its label has gone.
    settleUntil([this] { return !tester->any(ui::find::text("Saving...")); });

    EXPECT_TRUE(dialogShown());
    EXPECT_TRUE(tester->any(ui::find::text(std::string(FinishedDialog::kSaveFailedMessage))));
    EXPECT_FALSE(tester->any(ui::find::text("Saving...")));
    EXPECT_TRUE(tester->any(ui::find::text("Save As...")));
    EXPECT_FALSE(finished.isCompleted());
    EXPECT_EQ(urls(page()), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
    EXPECT_EQ(page().phase(), ModulePhase::finished);

    // `c` refers to the element in the vector, so the difference is its index and the folders are
    // good-0 and good-1. A folder of its own keeps one case from finding the files of the other.
    fs::path good = scratch.path() / ("good-" + std::to_string(&c - cases.data()));
    host.reply("/OpenPanel.Open", json{{"items", {good.string()}}});
    press("Save As...");
    settleUntil([this] { return !dialogShown(); });
    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(finished.isCompleted());
    EXPECT_TRUE(page().items().empty());
    EXPECT_EQ(page().phase(), ModulePhase::none);
    EXPECT_EQ(host.receivedNamed("/FileViewer.Open").back()["url"], good.string());
  }
}

TEST_F(ToolPageTest, SavingOverTheSourcesMovesEveryResultAndClosesWithSuccess) {
  addFiles({"/a.pdf", "/b.pdf"});
  ui::Future<void> finished = runToTheDialog();
  // Copied before the save, because the page starts afresh after a successful one.
  std::vector<fs::path> results = page().temporaryResults();
  page().sourceFolder = scratch.path() / "sources";
  press("Save");
  settleUntil([this] { return !dialogShown(); });
  EXPECT_TRUE(finished.isCompleted());
  EXPECT_FALSE(dialogShown());
  for (const fs::path& result : results) {
    EXPECT_FALSE(fs::exists(result));
    // sourceFolder can still be read, as the reset clears the page but keeps its state object.
    EXPECT_TRUE(fs::exists(page().sourceFolder / result.filename()));
  }
  EXPECT_TRUE(host.receivedNamed("/FileViewer.Open").empty()) << "no destination to show";
}

// A run's results that were never saved go with the list, with the next
// run, and with the page.
TEST_F(ToolPageTest, UnsavedResultsAreDeleted) {
  // Each action starts from the same point: a finished run whose dialog was cancelled, with two
  // results written and none saved.
  struct Case {
    std::string name;
    std::function<void()> action;
  };
  std::vector<Case> cases{
      {"reset", [this] { page().reset(); }},
      {"clear button", [this] { tester->tap(icon("synchronize-arrow")); }},
      {"a new run", [this] { press("Go"); }},
      {"the page goes", [this] { tester->pumpWidget(ui::SizedBox({})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (pageStates().empty()) showProbe();
    addFiles({"/a.pdf", "/b.pdf"});
    ui::unawaited(runToTheDialog());
    press("Cancel");
    // A copy, since the last action takes the state away together with its own list.
    std::vector<fs::path> results = page().temporaryResults();
    ASSERT_EQ(results.size(), 2u);
    c.action();
    // The files may go a little later than the action, so wait for both before checking.
    settleUntil([&] { return !fs::exists(results[0]) && !fs::exists(results[1]); });
    for (const fs::path& result : results) EXPECT_FALSE(fs::exists(result)) << result;
  }
}

TEST_F(ToolPageTest, APageThatGoesWhileRunningCancelsItsRun) {
  addFiles({"/a.pdf"});
  press("Go");
  tester->pumpWidget(ui::SizedBox({}));
  settle();
  // Read from the widget, which the test holds, because the state is already gone.
  EXPECT_EQ(*probe->cancels, 1);
}

// Nothing would cancel or clean up a run begun after the page went.
TEST_F(ToolPageTest, AStartAgreedToAfterThePageWentDoesNotRun) {
  addFiles({"/a.pdf"});
  // Creates the answer without giving it, so Go leaves the page waiting in shouldStart().
  probe->startAnswer.emplace();
  press("Go");
  tester->pumpWidget(ui::SizedBox({}));
  settle();
  // The yes arrives when the page is already gone. It must lead neither to startImpl() nor to a
  // file in the scratch folder.
  probe->startAnswer->complete(true);
  settle();
  EXPECT_EQ(*probe->starts, 0);
  EXPECT_TRUE(fs::is_empty(scratch.path())) << "no results written";
}

}  // namespace
}  // namespace folivra
