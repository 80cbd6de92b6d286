#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "actions/intents.h"
#include "base/src/path_util.h"
#include "common/utf8_check.h"
#include "controls/dialog.h"
#include "controls/set_password_widget.h"
#include "home/compress_contents.h"
#include "home/finished_dialog.h"
#include "home/home_blocks.h"
#include "home/security_contents.h"
#include "pdf/src/task.h"
#include "test_paths.h"
#include "tests/support/home_fixture.h"
#include "tests/support/scratch_folder.h"
#include "theme.h"
#include "ui/foundation/utf.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/toggleable.h"
#include "ui/widgets/editable_text.h"

namespace folivra {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The compress and protect pages on the fake engine, with real files in a
// scratch folder that also holds the application's temporary folder.
class BatchToolTest : public testing::HomeFixture {
 protected:
  BatchToolTest() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) savedRuntime = runtime;
    resetGlobalDirectoriesForTesting();
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
    ensureGlobalDirectories();
    // Every file holds three pages, but a result that lost pages: one.
    processorEngine.replyLater("/GetProperties", [](const json& request) {
      const int pages = testing::readTextFile(request["url"].get<std::string>()) == kLostPages ? 1 : 3;
      return json{{"data", {{"encrypted", false}, {"pages", pages}}}};
    });
    processorEngine.replyLater("/Task.Start", [this](const json& request) {
      taskStarts.push_back(request);
      if (taskStarts.size() == refusedStart) return json{{"_success", false}, {"_errorCode", 6}};
      return json{{"taskId", static_cast<int>(taskStarts.size())}};
    });
  }
  ~BatchToolTest() override {
    if (tester) {
      tester->pumpWidget(ui::SizedBox({}));
      settle();
    }
    if (savedRuntime) {
      setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    resetGlobalDirectoriesForTesting();
  }

  template <class Page, class Intent>
  void showPage(bool dark = false) {
    // A new navigator, so that its first page is this one.
    if (tester) tester->pumpWidget(ui::SizedBox({}));
    show(std::make_shared<Page>(std::type_index(typeid(Intent))), {900, 700}, dark);
  }
  HomeModeState& page() { return *pageStates().at(0); }
  // The results the temporary folder holds.
  static std::size_t temporaryFiles() {
    std::error_code error;
    auto files = fs::recursive_directory_iterator(temporaryFolder(), error);
    return static_cast<std::size_t>(
        std::ranges::count_if(files, [](const fs::directory_entry& entry) { return entry.is_regular_file(); }));
  }

  static constexpr const char* kLostPages = "lost pages";

  // A source file of `length` bytes.
  std::string source(const std::string& relative, std::size_t length = 100, char fill = 's') {
    fs::path path = scratch.path() / "in" / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(length, fill);
    return path.string();
  }
  void addFiles(const std::vector<std::string>& paths) {
    host.reply("/OpenPanel.Open", json{{"items", paths}});
    tester->tap(icon("common-file-text-add"));
    // The compress page reads the files' sizes from the disk.
    const bool readsSizes = dynamic_cast<CompressContentsState*>(&page()) != nullptr;
    settleUntil([&] {
      return page().items().size() >= paths.size() && (!readsSizes || page().items().back()->size >= 0);
    });
    // The page shows what was read.
    settle();
  }
  void press(const std::string& label) {
    tester->tap(ui::find::text(label));
    settle();
  }
  bool shows(const std::string& text) const { return tester->any(ui::find::text(text)); }
  bool dialogShown() const { return tester->any(ui::find::byType<FinishedDialog>()); }
  bool alertShown() const { return tester->any(ui::find::byType<AlertDialog>()); }
  std::string alertMessage() const {
    return tester->widget<AlertDialog>(ui::find::byType<AlertDialog>()).args.message;
  }
  // The run settles: a dialog or an alert is up, or the engine is asked.
  void settleRun(const std::function<bool()>& done) {
    settleUntil([&] { return done() || dialogShown() || alertShown(); });
  }

  // Ends the k-th started task (from 0); `written` goes into its output
  // first unless none.
  void finishTask(std::size_t k, std::optional<std::string> written, bool success = true) {
    const std::string output = taskStarts.at(k)["output"];
    if (written) std::ofstream(output) << *written;
    processorEngine.send({{"_name", "/Task.OnFinished"},
                          {"taskId", static_cast<int>(k + 1)},
                          {"_success", success},
                          {"output", output}});
  }
  const HomeButton& button(const std::string& label) const {
    for (ui::Element* element : tester->elements(ui::find::byType<HomeButton>())) {
      const auto& shown = dynamic_cast<const HomeButton&>(element->widget());
      if (shown.args.label == label) return shown;
    }
    throw std::runtime_error("no button " + label);
  }
  double progressShown() const {
    return *tester->widget<ui::LinearProgressIndicator>(ui::find::byType<ui::LinearProgressIndicator>()).args.value;
  }

  testing::ScratchFolder scratch;
  std::optional<std::string> savedRuntime;
  std::vector<json> taskStarts;
  // The engine refuses the start of this task (from 1).
  std::size_t refusedStart = 0;
};

class CompressToolTest : public BatchToolTest {
 protected:
  CompressToolTest() { showPage<CompressContents, ToolBatchCompressIntent>(); }
  CompressContentsState& compress() { return dynamic_cast<CompressContentsState&>(page()); }
  const CompressItem& item(std::size_t i) { return dynamic_cast<const CompressItem&>(*page().items().at(i)); }
  // Taps the radio button of that quality.
  void chooseQuality(CompressQuality quality) {
    tester->tap(ui::find::byWidgetPredicate([quality](const ui::Widget& widget) {
      auto* radio = dynamic_cast<const ui::Radio<CompressQuality>*>(&widget);
      return radio && radio->args.value == quality;
    }));
    settle();
  }
  // Runs until the engine is asked for the k-th task (from 0).
  void untilTask(std::size_t k) {
    settleRun([&] { return taskStarts.size() > k; });
  }
};

// Three files run one after the other at the page's quality; the bar moves
// by thirds; the dialog's Save replaces each source with its result.
TEST_F(CompressToolTest, CompressesOneFileAfterTheOtherThenSavesOverTheSources) {
  std::vector<std::string> sources{source("a.pdf", 1500), source("b.pdf", 999999), source("c.pdf", 1000000)};
  // Results are written privately; a replaced source keeps who may read it.
  fs::permissions(sources[1], fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::vector<fs::perms> modes;
  for (const std::string& path : sources) modes.push_back(fs::status(path).permissions());
  addFiles(sources);
  for (const char* size : {"1.5 KB", "1000.0 KB", "1.0 MB"}) EXPECT_TRUE(shows(size)) << size;

  press("Compress");
  const double third = 1.0 / 3;
  const double shownBefore[] = {0.1, third, 2 * third};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    untilTask(k);
    ASSERT_EQ(taskStarts.size(), k + 1) << "the next file waits for the end of the one before";
    const json& start = taskStarts[k];
    EXPECT_EQ(start["taskType"], "Compress");
    EXPECT_EQ(start["url"], sources[k]);
    EXPECT_EQ(start["password"], "");
    EXPECT_EQ(start["quality"], 0.6);
    EXPECT_TRUE(fs::exists(start["output"].get<std::string>())) << "the result's path is reserved";
    EXPECT_NEAR(progressShown(), shownBefore[k], 1e-9);
    // A choice while running is ignored.
    chooseQuality(CompressQuality::low);
    compress().setQuality(CompressQuality::high);
    EXPECT_EQ(compress().quality(), CompressQuality::medium);
    finishTask(k, std::string(10 * (k + 1), 'z'));
  }
  settleRun([] { return false; });
  ASSERT_TRUE(dialogShown());
  EXPECT_TRUE(shows("Successfully Compress 3 Files!"));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(item(i).done);
    EXPECT_EQ(item(i).compressedSize, static_cast<std::int64_t>(10 * (i + 1)));
  }

  press("Save");
  settleUntil([this] { return !dialogShown(); });
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(testing::readTextFile(sources[i]), std::string(10 * (i + 1), 'z'));
    EXPECT_EQ(fs::status(sources[i]).permissions(), modes[i]);
  }
  EXPECT_TRUE(page().items().empty());

  // The emptied list has nothing to compress: a tap on the button starts no run.
  EXPECT_FALSE(button("Compress").args.enabled);
  press("Compress");
  EXPECT_EQ(page().phase(), ModulePhase::none);
  EXPECT_FALSE(dialogShown());
  addFiles({sources[0]});
  EXPECT_TRUE(button("Compress").args.enabled);
  press("Compress");
  untilTask(3);
  EXPECT_EQ(taskStarts.size(), 4u);
}

TEST_F(CompressToolTest, SendsTheChosenQuality) {
  addFiles({source("a.pdf")});
  struct Case {
    CompressQuality quality;
    double sent;
  };
  for (Case c : {Case{CompressQuality::low, 0.2}, Case{CompressQuality::high, 0.9}, Case{CompressQuality::medium, 0.6}}) {
    chooseQuality(c.quality);
    EXPECT_EQ(compress().quality(), c.quality);
    std::size_t before = taskStarts.size();
    press("Compress");
    untilTask(before);
    EXPECT_EQ(taskStarts.back()["quality"], c.sent) << c.sent;
    finishTask(before, "z");
    settleRun([] { return false; });
    press("Cancel");  // the finished dialog
  }
}

// Cancel asks the engine to stop the file under way; the file before stays
// done, the file after is never sent, and no dialog opens.
TEST_F(CompressToolTest, CancelKeepsTheFilesDoneAndLeavesTheRestUntouched) {
  addFiles({source("a.pdf"), source("b.pdf"), source("c.pdf")});
  press("Compress");
  untilTask(0);
  finishTask(0, "zz");
  untilTask(1);
  press("Cancel");
  EXPECT_EQ(processorEngine.receivedNamed("/Task.Cancel").at(0)["taskId"], 2);
  processorEngine.send({{"_name", "/Task.OnCancled"}, {"taskId", 2}});
  settleUntil([this] { return !item(1).task->isListening(); });
  settle();

  EXPECT_EQ(page().phase(), ModulePhase::none);
  EXPECT_TRUE(item(0).done);
  EXPECT_EQ(item(0).compressedSize, 2);
  EXPECT_FALSE(item(1).done || item(1).failed) << "a cancelled file is not a failed one";
  EXPECT_FALSE(item(2).done || item(2).failed);
  EXPECT_EQ(taskStarts.size(), 2u);
  EXPECT_FALSE(dialogShown() || alertShown());
}

// A file counts as done only after a successful end with a written result;
// any other end marks it failed, the run goes on with the next file, and
// ends with the alert that names the failed file. Its source is untouched.
TEST_F(CompressToolTest, AFileWithoutAGoodResultFailsAndTheRunEndsWithTheAlert) {
  struct Case {
    const char* what;
    std::function<void()> endFirst;
  };
  const Case cases[] = {
      {"a failed finish", [this] { finishTask(0, "partial", false); }},
      {"a missing result",
       [this] {
         fs::remove(taskStarts.at(0)["output"].get<std::string>());
         finishTask(0, std::nullopt);
       }},
      {"an empty result", [this] { finishTask(0, std::nullopt); }},
      {"a result that lost pages", [this] { finishTask(0, kLostPages); }},
      {"a refused start", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page().reset();
    taskStarts.clear();
    settle();
    std::string first = source("first.pdf", 50, 'f');
    addFiles({first, source("second.pdf")});
    refusedStart = std::string(c.what) == "a refused start" ? 1 : 0;
    press("Compress");
    untilTask(0);
    c.endFirst();
    untilTask(1);
    ASSERT_EQ(taskStarts.size(), 2u) << "the run goes on";
    finishTask(1, "zz");
    settleRun([] { return false; });

    EXPECT_FALSE(dialogShown());
    ASSERT_TRUE(alertShown());
    EXPECT_NE(alertMessage().find(first), std::string::npos);
    EXPECT_EQ(alertMessage().find("second.pdf"), std::string::npos);
    EXPECT_TRUE(shows("Error"));
    EXPECT_TRUE(item(0).failed && !item(0).done);
    EXPECT_TRUE(item(1).done);
    EXPECT_EQ(page().phase(), ModulePhase::none);
    EXPECT_EQ(testing::readTextFile(first), std::string(50, 'f'));
    // The failed file's result is gone at once, the done one's kept.
    settleUntil([&] { return temporaryFiles() == 1; });
    EXPECT_EQ(temporaryFiles(), 1u);
    EXPECT_TRUE(fs::exists(item(1).tempOutputURL));
    press("OK");
    EXPECT_FALSE(alertShown());
  }
}

// Results named like their sources; a name taken by an earlier file, or by
// a file already in the folder, gets a number, and the sources stay as they
// were.
TEST_F(CompressToolTest, SaveAsWritesEveryResultUnderItsOwnNameInTheFolder) {
  std::vector<std::string> sources{source("x/a.pdf"), source("y/a.pdf"), source("z/b.pdf")};
  addFiles(sources);
  press("Compress");
  for (std::size_t k = 0; k < 3; ++k) {
    untilTask(k);
    finishTask(k, std::string(k + 1, 'z'));
  }
  settleRun([] { return false; });
  fs::path folder = scratch.path() / "out";
  fs::create_directories(folder);
  std::ofstream(folder / "b.pdf") << "old";
  host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
  press("Save As...");
  settleUntil([this] { return !dialogShown(); });

  EXPECT_EQ(testing::readTextFile(folder / "a.pdf"), "z");
  EXPECT_EQ(testing::readTextFile(folder / "a (2).pdf"), "zz");
  EXPECT_EQ(testing::readTextFile(folder / "b.pdf"), "old") << "a file already there is the user's and stays";
  EXPECT_EQ(testing::readTextFile(folder / "b (2).pdf"), "zzz");
  for (const std::string& path : sources) EXPECT_EQ(testing::readTextFile(path), std::string(100, 's'));
}

// The numbered name beside a file of a long name is cut, at a whole
// character, to fit the 255 bytes a name may have: the result still saves.
TEST_F(CompressToolTest, AResultBesideAFileOfALongNameSavesUnderAShortenedNumberedName) {
  std::string stem;
  for (int i = 0; i < 83; ++i) stem += "\u65e5";  // three bytes each: 249
  const std::string name = stem + ".pdf";
  addFiles({source(name)});
  press("Compress");
  untilTask(0);
  finishTask(0, "z");
  settleRun([] { return false; });
  fs::path folder = scratch.path() / "out";
  fs::create_directories(folder);
  std::ofstream(folder / name) << "old";
  host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
  press("Save As...");
  settleUntil([this] { return !shows("Saving..."); });

  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(testing::readTextFile(folder / name), "old");
  std::vector<std::string> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != name) others.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(others.size(), 1u);
  EXPECT_LE(others[0].size(), 255u);
  EXPECT_TRUE(others[0].ends_with(" (2).pdf")) << others[0];
  EXPECT_TRUE(isValidUtf8(others[0]));
  EXPECT_EQ(testing::readTextFile(folder / others[0]), "z");
}

// A tab that shows a source would go on showing, and on its next save write
// back, what the file held: no source is replaced while one does, and the
// results stay for a Save As elsewhere.
TEST_F(CompressToolTest, SaveOverASourceThatATabShowsReplacesNoneAndSaysWhy) {
  std::vector<std::string> sources{source("a.pdf"), source("b.pdf")};
  tabModel->shownFiles[sources[1]] = nullptr;
  addFiles(sources);
  press("Compress");
  for (std::size_t k = 0; k < 2; ++k) {
    untilTask(k);
    finishTask(k, "z");
  }
  settleRun([] { return false; });

  press("Save");
  settleUntil([this] { return alertShown(); });
  EXPECT_EQ(tester->widget<AlertDialog>(ui::find::byType<AlertDialog>()).args.title,
            "The document \"b.pdf\" is open in a tab.");
  press("OK");
  EXPECT_FALSE(alertShown());
  ASSERT_TRUE(dialogShown());
  for (const std::string& path : sources) EXPECT_EQ(testing::readTextFile(path), std::string(100, 's'));

  fs::path folder = scratch.path() / "out";
  host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
  press("Save As...");
  settleUntil([this] { return !dialogShown(); });
  EXPECT_EQ(testing::readTextFile(folder / "b.pdf"), "z");
}

// A save that placed one result and failed for the other; the next try
// saves every result where it says: the one placed before is copied from
// where it went, or left there when the try asks for the same place, and
// the dialog closes with success.
TEST_F(CompressToolTest, ATryAfterAPartlyFailedSaveSavesEveryResultWhereItSays) {
  struct Case {
    std::string name;
    // A folder under the scratch folder, or "" for over the sources.
    std::string first, second;
    // What each file under the case's folder holds afterwards.
    std::map<std::string, std::string> holds;
  };
  const Case cases[] = {
      {"over the sources, then into a folder",
       "",
       "B",
       {{"in/a.pdf", "z"}, {"B/a.pdf", "z"}, {"B/b.pdf", "zz"}}},
      {"into a folder, then over the sources",
       "A",
       "",
       {{"in/a.pdf", "z"}, {"in/b.pdf", "zz"}, {"A/a.pdf", "z"}}},
      {"into a folder, then into it again",
       "A",
       "A",
       {{"in/a.pdf", "s"}, {"in/b.pdf", "s"}, {"A/a.pdf", "z"}, {"A/b.pdf", "zz"}}},
  };
  std::size_t task = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = scratch.path() / "in" / c.name;
    std::vector<std::string> sources{source(c.name + "/in/a.pdf", 1), source(c.name + "/in/b.pdf", 1)};
    addFiles(sources);
    press("Compress");
    for (std::size_t k = 0; k < 2; ++k, ++task) {
      untilTask(task);
      finishTask(task, std::string(k + 1, 'z'));
    }
    settleRun([] { return false; });
    // Where the second result would go, a folder stands, or a link to
    // nowhere: its save fails and the first one's does not.
    const fs::path blocked = c.first.empty() ? fs::path(sources[1]) : root / c.first / "b.pdf";
    fs::remove(blocked);
    fs::create_directories(blocked.parent_path());
    if (c.first.empty())
      fs::create_directories(blocked / "taken");
    else
      fs::create_symlink(root / "nowhere" / "b.pdf", blocked);
    auto save = [&](const std::string& folder) {
      if (!folder.empty()) host.reply("/OpenPanel.Open", json{{"items", {(root / folder).string()}}});
      press(folder.empty() ? "Save" : "Save As...");
      settleUntil([this] { return !shows("Saving..."); });
    };

    save(c.first);
    ASSERT_TRUE(dialogShown());
    EXPECT_TRUE(shows(std::string(FinishedDialog::kSaveFailedMessage)));
    if (!c.first.empty()) fs::remove(blocked);
    save(c.second);

    EXPECT_FALSE(dialogShown());
    EXPECT_TRUE(page().items().empty());
    std::map<std::string, std::string> held;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file())
        held[fs::relative(entry.path(), root).string()] = testing::readTextFile(entry.path());
    }
    EXPECT_EQ(held, c.holds);
  }
}

TEST(BatchResultMoves, OnlyDoneResultsMoveAndNamesInAFolderStayApart) {
  auto item = [](std::string url, bool done, std::string result = "/tmp/r") {
    auto made = std::make_shared<BatchResultItem>(std::move(url));
    made->done = done;
    made->tempOutputURL = std::move(result);
    return HomeFileItemPtr(made);
  };
  std::vector<HomeFileItemPtr> items{item("/x/a.pdf", true, "/t/1"), item("/y/a.pdf", true, "/t/2"),
                                     item("/z/a (2).pdf", true, "/t/3"), item("/w/a.pdf", false, "/t/4"),
                                     item("/v/c.pdf", true, "")};
  struct Case {
    std::optional<std::string> folder;
    std::vector<std::string> targets;
  };
  // A listed source in the folder keeps its name, done or not: no other
  // file's result replaces it.
  for (const Case& c : {Case{"/out", {"/out/a.pdf", "/out/a (2).pdf", "/out/a (2) (2).pdf"}},
                        Case{"/y/", {"/y/a (2).pdf", "/y/a.pdf", "/y/a (2) (2).pdf"}},
                        Case{"/w", {"/w/a (2).pdf", "/w/a (3).pdf", "/w/a (2) (2).pdf"}},
                        Case{std::nullopt, {"/x/a.pdf", "/y/a.pdf", "/z/a (2).pdf"}}}) {
    std::vector<ResultMove> moves = batchResultMoves(items, c.folder);
    std::vector<std::string> targets;
    for (const ResultMove& move : moves) targets.push_back(move.to.string());
    EXPECT_EQ(targets, c.targets) << c.folder.value_or("over the sources");
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[2].from, "/t/3");
  }
}

// The page that goes while a file is compressed cancels its task and stops
// the run; nothing waits for the engine any more.
TEST_F(CompressToolTest, APageThatGoesCancelsTheTaskUnderWay) {
  addFiles({source("a.pdf"), source("b.pdf")});
  press("Compress");
  untilTask(0);
  tester->pumpWidget(ui::SizedBox({}));
  settle();
  EXPECT_EQ(processorEngine.receivedNamed("/Task.Cancel").size(), 1u);
  processorEngine.send({{"_name", "/Task.OnCancled"}, {"taskId", 1}});
  settle();
  EXPECT_EQ(taskStarts.size(), 1u);
}

// A run that ends (its page goes, Cancel, a second Start) before the engine
// named its task cancels that task once it is named.
TEST_F(CompressToolTest, ARunOverBeforeTheTaskIsNamedCancelsIt) {
  const std::function<void()> ends[] = {
      [this] { tester->pumpWidget(ui::SizedBox({})); },
      [this] { press("Cancel"); },
      [this] { ui::unawaited(page().start()); },
  };
  for (std::size_t k = 0; k < std::size(ends); ++k) {
    SCOPED_TRACE(k);
    showPage<CompressContents, ToolBatchCompressIntent>();
    taskStarts.clear();
    processorEngine.holdLateReplies("/Task.Start");
    addFiles({source("a.pdf")});
    const std::size_t startsBefore = processorEngine.receivedNamed("/Task.Start").size();
    const std::size_t cancelsBefore = processorEngine.receivedNamed("/Task.Cancel").size();
    press("Compress");
    settleUntil([&] { return processorEngine.receivedNamed("/Task.Start").size() > startsBefore; });
    ends[k]();
    settle();
    json request = processorEngine.receivedNamed("/Task.Start").at(startsBefore);
    processorEngine.sendLateReply("/Task.Start", request["_id"], {{"taskId", 40 + static_cast<int>(k)}});
    settleUntil([&] {
      auto cancels = processorEngine.receivedNamed("/Task.Cancel");
      return cancels.size() > cancelsBefore && cancels.back()["taskId"] == 40 + static_cast<int>(k);
    });
    EXPECT_EQ(processorEngine.receivedNamed("/Task.Cancel").back()["taskId"], 40 + static_cast<int>(k));
    processorEngine.send({{"_name", "/Task.OnCancled"}, {"taskId", 40 + static_cast<int>(k)}});
    // The second run's own task.
    for (const json& later : processorEngine.receivedNamed("/Task.Start")) {
      if (later["_id"] != request["_id"]) processorEngine.sendLateReply("/Task.Start", later["_id"], {{"taskId", 50}});
    }
    settle();
  }
}

// A new run after a Cancel: the run before, still waiting for the end of
// its file, neither marks that file nor goes on with the next.
TEST_F(CompressToolTest, ARunCancelledAndStartedAgainRunsOnce) {
  addFiles({source("a.pdf"), source("b.pdf"), source("c.pdf")});
  press("Compress");
  untilTask(0);
  press("Cancel");
  press("Compress");
  untilTask(1);
  processorEngine.send({{"_name", "/Task.OnCancled"}, {"taskId", 1}});
  settle();
  EXPECT_EQ(taskStarts.size(), 2u);
  EXPECT_FALSE(item(0).failed);
  EXPECT_EQ(page().phase(), ModulePhase::running);
  for (std::size_t k = 1; k < 4; ++k) {
    untilTask(k);
    finishTask(k, "zz");
  }
  settleRun([] { return false; });
  EXPECT_TRUE(dialogShown());
  EXPECT_EQ(taskStarts.size(), 4u);
}

class ProtectToolTest : public BatchToolTest {
 protected:
  ProtectToolTest() {
    showPage<SecurityContents, ToolBatchChangePasswordIntent>();
    // The engine writes the file it is asked to, unless told otherwise.
    processorEngine.replyLater("/SetPassword", [this](const json& request) {
      setPasswordRequests.push_back(request);
      if (engineFails) return json{{"_success", false}, {"_errorCode", 4}};
      if (engineWrites) std::ofstream(request["output"].get<std::string>()) << engineWritesText;
      return json{{"_success", true}};
    });
  }
  SecurityContentsState& protect() { return dynamic_cast<SecurityContentsState&>(page()); }
  const ProtectItem& item(std::size_t i) { return dynamic_cast<const ProtectItem&>(*page().items().at(i)); }
  void typeInto(int field, const std::string& text) {
    auto* element = dynamic_cast<ui::StatefulElement*>(tester->elements(ui::find::byType<ui::EditableText>()).at(field));
    dynamic_cast<ui::EditableTextState&>(element->state())
        .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(text)));
    settle();
  }
  void typePasswords(const std::string& password) {
    typeInto(0, password);
    typeInto(1, password);
  }
  // As the chooser lists a file that opened with `password`.
  void listWithPassword(std::size_t i, const std::string& password) {
    auto& listed = const_cast<ProtectItem&>(item(i));
    listed.password = password;
    listed.encrypted = !password.empty();
  }
  void runAll() { settleRun([] { return false; }); }

  std::vector<json> setPasswordRequests;
  bool engineFails = false;
  bool engineWrites = true;
  std::string engineWritesText = "rewritten";
};

// A file without the new password is rewritten by the engine, one that has
// it already is copied; both end locked and checked.
TEST_F(ProtectToolTest, EncryptRewritesOrCopiesEachFileAndLocksBoth) {
  std::vector<std::string> sources{source("plain.pdf"), source("locked.pdf", 30, 'l')};
  addFiles(sources);
  listWithPassword(1, "secret");
  EXPECT_FALSE(button("Encrypt").args.enabled);
  typeInto(0, "secret");
  typeInto(1, "secre");
  EXPECT_FALSE(button("Encrypt").args.enabled) << "the fields do not match";
  typeInto(1, "secret");
  EXPECT_TRUE(button("Encrypt").args.enabled);
  press("Encrypt");
  runAll();

  ASSERT_EQ(setPasswordRequests.size(), 1u);
  const json& request = setPasswordRequests[0];
  EXPECT_EQ(request["url"], sources[0]);
  EXPECT_EQ(request["password"], "");
  EXPECT_EQ(request["newPassword"], "secret");
  EXPECT_EQ(request["output"], item(0).tempOutputURL);
  EXPECT_EQ(testing::readTextFile(item(1).tempOutputURL), std::string(30, 'l')) << "copied";
  for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(item(i).done && item(i).encrypted) << i;
  EXPECT_TRUE(dialogShown());
  EXPECT_TRUE(shows("Successfully Encrypt 2 Files!"));

  press("Save");
  settleUntil([this] { return !dialogShown(); });
  EXPECT_EQ(testing::readTextFile(sources[0]), "rewritten");
  EXPECT_TRUE(page().items().empty());
  // It looks disabled too: the button's face is no longer the accent colour.
  tester->pump(std::chrono::milliseconds(500));
  const ui::Offset label = tester->getRect(ui::find::text("Encrypt")).topLeft();
  EXPECT_NE(tester->renderImage().pixelAt(int(label.dx) - 3, int(label.dy) + 2), MyThemeManager::kAccent);
  // No file left: a tap on either button starts no run, also once the
  // passwords match again.
  for (bool typed : {false, true}) {
    if (typed) typePasswords("again");
    for (const char* label : {"Encrypt", "Remove Password"}) {
      SCOPED_TRACE(std::string(label) + (typed ? " with passwords" : ""));
      EXPECT_FALSE(button(label).args.enabled);
      press(label);
      EXPECT_EQ(page().phase(), ModulePhase::none);
      EXPECT_FALSE(dialogShown());
    }
  }
  addFiles({sources[0]});
  EXPECT_TRUE(button("Encrypt").args.enabled);
  EXPECT_TRUE(button("Remove Password").args.enabled);
}

TEST_F(ProtectToolTest, RemovePasswordEmptiesTheFieldsAndWritesEveryFileWithoutOne) {
  addFiles({source("locked.pdf"), source("plain.pdf")});
  listWithPassword(0, "old");
  typePasswords("typed");
  press("Remove Password");
  EXPECT_EQ(protect().passwordController().textController->text(), "");
  runAll();

  ASSERT_EQ(setPasswordRequests.size(), 1u);
  EXPECT_EQ(setPasswordRequests[0]["password"], "old");
  EXPECT_EQ(setPasswordRequests[0]["newPassword"], "");
  EXPECT_EQ(testing::readTextFile(item(1).tempOutputURL), std::string(100, 's')) << "copied";
  for (std::size_t i = 0; i < 2; ++i) EXPECT_TRUE(item(i).done && !item(i).encrypted) << i;
  EXPECT_TRUE(dialogShown());
}

TEST_F(ProtectToolTest, CancelLetsTheFileUnderWayFinish) {
  addFiles({source("a.pdf"), source("b.pdf"), source("c.pdf")});
  processorEngine.holdLateReplies("/SetPassword");
  typePasswords("secret");
  press("Encrypt");
  settleUntil([this] { return processorEngine.receivedNamed("/SetPassword").size() == 1; });
  json first = processorEngine.receivedNamed("/SetPassword")[0];
  std::ofstream(first["output"].get<std::string>()) << "rewritten";
  processorEngine.sendLateReply("/SetPassword", first["_id"]);
  settleUntil([this] { return processorEngine.receivedNamed("/SetPassword").size() == 2; });
  press("Cancel");
  json second = processorEngine.receivedNamed("/SetPassword")[1];
  std::ofstream(second["output"].get<std::string>()) << "rewritten";
  processorEngine.sendLateReply("/SetPassword", second["_id"]);
  settleUntil([this] { return item(1).done || item(1).failed; });
  settle();

  EXPECT_TRUE(item(0).done);
  EXPECT_TRUE(item(1).done) << "the file under way finishes";
  EXPECT_FALSE(item(2).done || item(2).failed);
  EXPECT_EQ(processorEngine.receivedNamed("/SetPassword").size(), 2u);
  EXPECT_EQ(page().phase(), ModulePhase::none);
  EXPECT_FALSE(dialogShown() || alertShown());
}

// A new run after a Cancel: the file the run before still had under way
// does not make that run go on, and its late result does not stay behind.
TEST_F(ProtectToolTest, ARunCancelledAndStartedAgainRunsOnce) {
  addFiles({source("a.pdf"), source("b.pdf")});
  processorEngine.holdLateReplies("/SetPassword");
  typePasswords("secret");
  press("Encrypt");
  settleUntil([this] { return processorEngine.receivedNamed("/SetPassword").size() == 1; });
  press("Cancel");
  press("Encrypt");
  settleUntil([this] { return processorEngine.receivedNamed("/SetPassword").size() == 2; });
  json first = processorEngine.receivedNamed("/SetPassword")[0];
  const std::string lateOutput = first["output"];
  std::ofstream(lateOutput) << "rewritten";
  processorEngine.sendLateReply("/SetPassword", first["_id"]);
  settleUntil([&] { return !fs::exists(lateOutput); });
  EXPECT_FALSE(fs::exists(lateOutput));
  EXPECT_EQ(processorEngine.receivedNamed("/SetPassword").size(), 2u);
  for (std::size_t k = 1; k < 3; ++k) {
    settleUntil([&] { return processorEngine.receivedNamed("/SetPassword").size() > k; });
    json request = processorEngine.receivedNamed("/SetPassword").at(k);
    std::ofstream(request["output"].get<std::string>()) << "rewritten";
    processorEngine.sendLateReply("/SetPassword", request["_id"]);
  }
  runAll();
  EXPECT_TRUE(dialogShown());
  EXPECT_EQ(processorEngine.receivedNamed("/SetPassword").size(), 3u);
}

// The run stops with its page, and a result the engine writes after that
// does not stay behind.
TEST_F(ProtectToolTest, APageThatGoesStopsTheRunAndLeavesNoResult) {
  addFiles({source("a.pdf"), source("b.pdf")});
  processorEngine.holdLateReplies("/SetPassword");
  typePasswords("secret");
  press("Encrypt");
  settleUntil([this] { return processorEngine.receivedNamed("/SetPassword").size() == 1; });
  json request = processorEngine.receivedNamed("/SetPassword")[0];
  const std::string output = request["output"];
  tester->pumpWidget(ui::SizedBox({}));
  settle();
  std::ofstream(output) << "rewritten";
  processorEngine.sendLateReply("/SetPassword", request["_id"]);
  settleUntil([&] { return !fs::exists(output); });
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(processorEngine.receivedNamed("/SetPassword").size(), 1u);
}

// After a Save over the sources that failed for one file, the list stays:
// a next run opens the source its result replaced with the password it has
// now, the other with the one it had.
TEST_F(ProtectToolTest, ARunAfterAPartlySavedRunOpensEachSourceWithThePasswordItHasNow) {
  std::vector<std::string> sources{source("saved.pdf"), source("blocked.pdf")};
  addFiles(sources);
  listWithPassword(1, "old");
  typePasswords("first");
  press("Encrypt");
  runAll();
  ASSERT_TRUE(dialogShown());
  // A folder stands where the second result would go: its save fails.
  fs::remove(sources[1]);
  fs::create_directories(fs::path(sources[1]) / "taken");
  press("Save");
  settleUntil([this] { return !shows("Saving..."); });
  ASSERT_TRUE(shows(std::string(FinishedDialog::kSaveFailedMessage)));
  EXPECT_EQ(testing::readTextFile(sources[0]), "rewritten");
  press("Cancel");

  typePasswords("second");
  press("Encrypt");
  runAll();
  ASSERT_EQ(setPasswordRequests.size(), 4u);
  EXPECT_EQ(setPasswordRequests[2]["url"], sources[0]);
  EXPECT_EQ(setPasswordRequests[2]["password"], "first");
  EXPECT_EQ(setPasswordRequests[3]["password"], "old");
}

// Save over the sources replaces only the files the run read: one another
// program wrote into, or put another file in the place of, while the dialog
// was open stays as that program left it, and the save says it failed, also
// when tried again. A touch changes nothing, and a name that names nothing
// any more takes its result, as a document's save does.
TEST_F(ProtectToolTest, SaveOverTheSourcesLeavesASourceAnotherProgramChanged) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& source)> change;
    bool replaced;
  };
  const Case cases[] = {
      {"written into", [](const fs::path& source) { std::ofstream(source) << "their work"; }, false},
      {"another file moved over it",
       [](const fs::path& source) {
         const fs::path theirs = source.string() + ".new";
         std::ofstream(theirs) << std::string(100, 's');
         fs::rename(theirs, source);
       },
       false},
      {"touched",
       [](const fs::path& source) {
         fs::last_write_time(source, fs::last_write_time(source) + std::chrono::hours(1));
       },
       true},
      {"removed", [](const fs::path& source) { fs::remove(source); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page().reset();
    settle();
    std::vector<std::string> sources{source(std::string(c.what) + "/changed.pdf"),
                                     source(std::string(c.what) + "/b.pdf")};
    addFiles(sources);
    typePasswords("secret");
    press("Encrypt");
    runAll();
    ASSERT_TRUE(dialogShown());
    c.change(sources[0]);
    const std::string theirs = fs::exists(sources[0]) ? testing::readTextFile(sources[0]) : "";
    for (int attempt = 0; attempt < (c.replaced ? 1 : 2); ++attempt) {
      press("Save");
      settleUntil([this] { return !shows("Saving..."); });
      EXPECT_EQ(testing::readTextFile(sources[1]), "rewritten");
      EXPECT_EQ(testing::readTextFile(sources[0]), c.replaced ? "rewritten" : theirs) << attempt;
      EXPECT_EQ(dialogShown(), !c.replaced) << attempt;
      if (!c.replaced) EXPECT_TRUE(shows(std::string(FinishedDialog::kSaveFailedMessage)));
    }
    if (dialogShown()) press("Cancel");
  }
}

// One file listed by its name and by a link to it: Save over the sources
// finds the first result in the place of the second's source, which no
// other program put there, and saves both through the link.
TEST_F(ProtectToolTest, SaveOverTheSourcesOfAFileListedAlsoByALink) {
  const fs::path file = source("file.pdf");
  const fs::path link = file.parent_path() / "link.pdf";
  fs::create_symlink(file.filename(), link);
  addFiles({file.string(), link.string()});
  typePasswords("secret");
  press("Encrypt");
  runAll();
  ASSERT_TRUE(dialogShown());
  press("Save");
  settleUntil([this] { return !shows("Saving..."); });
  EXPECT_FALSE(dialogShown());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testing::readTextFile(file.string()), "rewritten");
}

// A file the engine did not write, or whose copy failed, is marked failed;
// the run ends with the alert instead of running for ever.
TEST_F(ProtectToolTest, AFileThatWasNotWrittenFailsAndTheRunEndsWithTheAlert) {
  struct Case {
    const char* what;
    std::function<void(const std::string& first)> breakIt;
  };
  const Case cases[] = {
      {"the engine fails", [this](const std::string&) { engineFails = true; }},
      {"the engine reports success without a file", [this](const std::string&) { engineWrites = false; }},
      {"the engine writes a file that lost pages", [this](const std::string&) { engineWritesText = kLostPages; }},
      {"the copy fails",
       [this](const std::string& first) {
         listWithPassword(0, "secret");
         fs::remove(first);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    page().reset();
    engineFails = false;
    engineWrites = true;
    engineWritesText = "rewritten";
    settle();
    std::string first = source("first.pdf");
    addFiles({first});
    c.breakIt(first);
    typePasswords("secret");
    press("Encrypt");
    runAll();

    ASSERT_TRUE(alertShown());
    EXPECT_FALSE(dialogShown());
    EXPECT_NE(alertMessage().find(first), std::string::npos);
    EXPECT_TRUE(item(0).failed && !item(0).done);
    EXPECT_EQ(page().phase(), ModulePhase::none);
    // Its reserved or rejected result is gone at once.
    settleUntil([&] { return temporaryFiles() == 0; });
    EXPECT_EQ(temporaryFiles(), 0u);
    press("OK");
  }
}

// Both pages with a list, in both themes, for a look.
TEST_F(BatchToolTest, RendersBothPagesWithAListInBothThemes) {
  const std::string folder = std::string(test_paths::buildDir()) + "/";
  for (bool dark : {false, true}) {
    const std::string theme = dark ? "dark" : "light";
    showPage<CompressContents, ToolBatchCompressIntent>(dark);
    addFiles({source("report.pdf", 1500), source("slides.pdf", 2500000)});
    EXPECT_TRUE(tester->saveImage(folder + "home_compress_" + theme + ".png"));
    showPage<SecurityContents, ToolBatchChangePasswordIntent>(dark);
    addFiles({source("report.pdf"), source("slides.pdf")});
    EXPECT_TRUE(tester->saveImage(folder + "home_protect_" + theme + ".png"));
  }
}

}  // namespace
}  // namespace folivra
