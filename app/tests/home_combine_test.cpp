/*
 * Drives the merge page through its widgets and checks the list, the progress bar, the dialogs and
 * the files on disk. Tests add files, start a run, read the page's own start request with
 * lastStart, and then play the engine's part by sending replies and events and writing the output
 * file. Replies for the engine or the save panel must be queued or held before the press that
 * triggers the request. The failure and cancel tests reuse one page for several passes, so state
 * left by one pass is carried into the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "actions/intents.h"
#include "home/merge_contents.h"
#include "home/task_outcome.h"
#include "test_paths.h"
#include "tests/support/home_tool_fixture.h"
#include "ui/material/progress_indicator.h"

namespace folivra {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class CombineTest : public testing::HomeToolFixture {
 protected:
  CombineTest() { showPage(); }

  // The page stays on the screen's one route; showing it again changes
  // only the theme.
  void showPage(bool dark = false) {
    show(onBackground(std::make_shared<MergeContents>(std::type_index(typeid(ToolMergeIntent)))), {900, 700}, dark);
  }

  // Looks the state up anew on each call. It throws when no page is shown, or when the first
  // page's state is of another type, so it is not for use after the page has been removed.
  MergeContentsState& page() { return dynamic_cast<MergeContentsState&>(*pageStates().at(0)); }
  void addFiles(const std::vector<std::string>& paths) { choose(paths, icon("common-file-text-add")); }
  // Needs a bar on the screen whose value is set; the result is a fraction from 0 to 1.
  double shownProgress() const {
    return *tester->widget<ui::LinearProgressIndicator>(ui::find::byType<ui::LinearProgressIndicator>()).args.value;
  }
  // The combined file as the engine writes it.
  static void write(const std::string& output, const std::string& contents) { std::ofstream(output) << contents; }
};

TEST_F(CombineTest, CombinesTheFilesInListOrderAndSavesTheResult) {
  // /b.pdf is left out on purpose: it is the file whose count shows as 0.
  pagesOf = {{"/a.pdf", 3}, {"/c.pdf", 2}, {"/d.pdf", 1}};
  addFiles({"/a.pdf", "/b.pdf", "/c.pdf", "/d.pdf"});
  for (const char* pages : {"3", "0", "2", "1"}) EXPECT_TRUE(tester->any(ui::find::text(pages))) << pages;

  // Takes the entry at index 2 and puts it at index 0: a, b, c, d becomes c, a, b, d.
  page().onReorder(2, 0);
  EXPECT_EQ(urls(page()), (std::vector<std::string>{"/c.pdf", "/a.pdf", "/b.pdf", "/d.pdf"}));
  startRun("Combine");
  // Index 4 is the end of the four entries, so an accepted drop would have moved /c.pdf to the
  // last place.
  page().onReorder(0, 4);
  EXPECT_EQ(urls(page()), (std::vector<std::string>{"/c.pdf", "/a.pdf", "/b.pdf", "/d.pdf"}))
      << "a drop while running changes nothing";

  json start = lastStart();
  EXPECT_EQ(start["taskType"], "Merge");
  json entries = json::array();
  for (const char* url : {"/c.pdf", "/a.pdf", "/b.pdf", "/d.pdf"}) entries.push_back({{"url", url}, {"password", ""}});
  EXPECT_EQ(start["entries"], entries);
  const std::string output = start["output"];
  EXPECT_TRUE(fs::exists(output)) << "a reserved temporary path";

  // The engine reports percent and the bar takes a fraction, so 40 becomes 0.4.
  engineSends({{"_name", "/Task.OnProgress"}, {"progress", 40}});
  EXPECT_DOUBLE_EQ(shownProgress(), 0.4);
  // The file must be written before the end event, since a reported success without a written file
  // counts as a failure.
  write(output, "%PDF combined");
  engineSends({{"_name", "/Task.OnFinished"}, {"_success", true}, {"output", output}});
  settleUntilAnEndIsShown();
  ASSERT_TRUE(finishedDialogShown());
  EXPECT_TRUE(tester->any(ui::find::text("Successfully combined 4 files!")));

  const fs::path destination = scratch.path() / "out" / "combined.pdf";
  fs::create_directories(destination.parent_path());
  host.reply("/SavePanel.Open", json{{"items", {destination.string()}}});
  press("Save");
  // The dialog closing marks the end of the save; the destination and the temporary file are
  // checked only after that.
  settleUntil([this] { return !finishedDialogShown(); });
  EXPECT_EQ(testing::readTextFile(destination), "%PDF combined");
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(host.receivedNamed("/SavePanel.Open").back()["allowedFileTypes"], json({"pdf"}));
  EXPECT_TRUE(page().items().empty());

  // The emptied list has nothing to combine: a tap on the button starts no run.
  EXPECT_FALSE(button("Combine").args.enabled);
  press("Combine");
  EXPECT_EQ(page().phase(), ModulePhase::none);

  // A single file is enough to enable the button again.
  addFiles({"/a.pdf"});
  EXPECT_TRUE(button("Combine").args.enabled);
  startRun("Combine");
  EXPECT_DOUBLE_EQ(shownProgress(), 0.4) << "a new run starts from the last progress";
  EXPECT_NE(lastStart()["output"], output) << "each run has a file of its own";
}

TEST_F(CombineTest, PageCountsThatAreNotKnownShowAStar) {
  struct Case {
    std::int64_t count;
    std::string shown;
  };
  // Zero is a known count and keeps its digit; -1 is the one that turns into a star.
  for (const Case& c : {Case{-1, "*"}, Case{0, "0"}, Case{12, "12"}}) {
    EXPECT_EQ(MergeContentsState::wrapPages(c.count), c.shown);
  }
}

// A run whose result cannot be used ends with the engine's reason and offers
// nothing for saving; the files stay for another try.
TEST_F(CombineTest, AFailedRunShowsTheErrorInsteadOfTheResult) {
  struct Case {
    std::string name;
    json startReply;  // null: accepted
    json finished;    // the end event; null for none
    // True leaves a partial file behind, which shows that a file on disk does not by itself make a
    // run successful.
    bool writeOutput;
    std::string shown;
  };
  // The first three cases fail at the end event, the last two already at the start reply, so those
  // have no end event. Where the engine gives no _error text, kTaskFailedText is expected.
  const std::vector<Case> cases{
      {"the engine reports a failure", nullptr,
       {{"_name", "/Task.OnFinished"}, {"_success", false}, {"_error", "cannot write the output"}}, true,
       "cannot write the output"},
      {"no outcome reported", nullptr, {{"_name", "/Task.OnFinished"}}, true, std::string(kTaskFailedText)},
      {"success without a written file", nullptr, {{"_name", "/Task.OnFinished"}, {"_success", true}}, false,
       std::string(kTaskFailedText)},
      {"a refused start", {{"_success", false}, {"_error", "cannot open /b.pdf"}, {"_errorCode", 2}}, nullptr, false,
       "cannot open /b.pdf"},
      {"a refused start without a reason", {{"_success", false}}, nullptr, false, std::string(kTaskFailedText)},
  };
  // Added once for all cases: each later case can start only because the failure before it left
  // the list and the button usable.
  addFiles({"/a.pdf", "/b.pdf"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    processorEngine.replyLater("/Task.Start", c.startReply.is_null() ? json{{"taskId", kTaskId}} : c.startReply);
    startRun("Combine");
    if (c.writeOutput) write(lastStart()["output"], "%PDF partial");
    if (!c.finished.is_null()) engineSends(c.finished);
    settleUntilAnEndIsShown();

    ASSERT_TRUE(alertShown());
    EXPECT_TRUE(tester->any(ui::find::text("Error")));
    EXPECT_TRUE(tester->any(ui::find::text(c.shown)));
    EXPECT_FALSE(finishedDialogShown());
    EXPECT_EQ(page().phase(), ModulePhase::none);
    // The alert has to be gone before the next case, or that case could take the old alert for its
    // own.
    press("OK");
    EXPECT_FALSE(alertShown());
    EXPECT_TRUE(button("Combine").args.enabled);
    EXPECT_EQ(page().items().size(), 2u);
  }
}

// A cancel before the engine has named the task cannot reach it; the task
// is cancelled once it is named, also when its page was closed meanwhile.
TEST_F(CombineTest, ACancelBeforeTheStartIsAnsweredStopsTheTaskOnceNamed) {
  for (bool closePage : {false, true}) {
    SCOPED_TRACE(closePage ? "the page closed" : "Cancel pressed");
    showPage();
    addFiles({"/a.pdf"});
    // Holding the reply keeps the task without an id while the cancel or the close happens.
    processorEngine.holdLateReplies("/Task.Start");
    startRun("Combine");
    const std::string output = lastStart()["output"];
    if (closePage) {
      // Replacing the whole tree with an empty box takes the page down while its start request is
      // still open.
      tester->pumpWidget(ui::SizedBox({}));
      settle();
    } else {
      press("Cancel");
      // The page is idle at once and does not wait for the engine's answer.
      EXPECT_EQ(page().phase(), ModulePhase::none);
    }
    // The late reply carries the _id of the pending request, and only now does the page's side
    // learn which task to cancel.
    processorEngine.sendLateReply("/Task.Start", lastStart()["_id"], {{"taskId", kTaskId}});
    settle();
    std::vector<json> cancels = processorEngine.receivedNamed("/Task.Cancel");
    ASSERT_FALSE(cancels.empty());
    EXPECT_EQ(cancels.back()["taskId"], kTaskId);
    if (closePage) {
      settleUntil([&] { return !fs::exists(output); });
      EXPECT_FALSE(fs::exists(output)) << "the reserved file goes with the page";
    }
  }
}

TEST_F(CombineTest, RendersAListInBothThemes) {
  pagesOf = {{"/docs/report.pdf", 12}, {"/docs/annex.pdf", 3}};
  addFiles({"/docs/report.pdf", "/docs/annex.pdf", "/docs/unreadable.pdf"});
  for (bool dark : {false, true}) {
    // The list must survive the theme change, so the three files are added once and counted in
    // both passes.
    showPage(dark);
    tester->pump(std::chrono::seconds(1));  // the icons' colour fade
    EXPECT_EQ(page().items().size(), 3u);
    // Checks only that the image could be saved to the build directory; it is not compared with a
    // reference.
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) +
                                  (dark ? "/home_combine_dark.png" : "/home_combine_light.png")));
  }
}

}  // namespace
}  // namespace folivra
