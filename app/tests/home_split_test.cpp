#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "actions/intents.h"
#include "home/split_contents.h"
#include "home/task_outcome.h"
#include "test_paths.h"
#include "tests/support/home_tool_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const std::string kInvalidPages = "* Invalid pages";
const std::string kBadCharacters = "* Allow only Numbers (0-9), Space, \",\" and \"-\"";

class SplitTest : public testing::HomeToolFixture {
 protected:
  SplitTest() { showPage(); }

  // The page stays on the screen's one route; showing it again changes
  // only the theme.
  void showPage(bool dark = false) {
    show(onBackground(std::make_shared<SplitContents>(std::type_index(typeid(ToolSplitIntent)))), {900, 700}, dark);
  }

  SplitContentsState& page() { return dynamic_cast<SplitContentsState&>(*pageStates().at(0)); }
  // Waits for the page count the engine gives, which follows a size read on
  // the page's worker.
  void pick(const std::string& path) {
    choose({path}, ui::find::text("Select..."));
    if (!pagesOf.contains(path)) return;
    settleUntil([&] {
      const auto& items = page().items();
      return !items.empty() && items.back()->url == path && items.back()->pages == pagesOf.at(path);
    });
  }
  void type(const std::string& text) {
    page().customText().setText(text);
    settle();
  }
};

// Typed ranges on a ten-page file: what is sent, or the reason shown.
TEST_F(SplitTest, TypedRangesAreHeldToTheFileOrRefused) {
  pagesOf = {{"/ten.pdf", 10}};
  pick("/ten.pdf");
  ASSERT_EQ(urls(page()), std::vector<std::string>{"/ten.pdf"});
  EXPECT_EQ(page().option(), SplitOption::custom);

  struct Case {
    std::string text;
    json ranges;  // null: refused with `error`
    std::string error;
  };
  const std::vector<Case> cases{
      {"1-5, 8, 11-13", {{0, 5}, {7, 8}}, ""},
      {"1 2 3", {{0, 1}, {1, 2}, {2, 3}}, ""},
      {"1 2-4", {{0, 2}}, ""},
      {"1-3-5", {{0, 3}}, ""},
      {"7-", {{6, 7}}, ""},
      {"-7", {{6, 7}}, ""},
      {"5-3, 2", {{1, 2}}, ""},
      {"5-3", nullptr, kInvalidPages},
      {"8-20", {{7, 10}}, ""},
      {"15-20", nullptr, kInvalidPages},
      {"0", nullptr, kInvalidPages},
      {"0-3", {{0, 3}}, ""},
      {"3, 3", {{2, 3}, {2, 3}}, ""},
      {"2-123456789012345678901234567890", {{1, 10}}, ""},
      {"123456789012345678901234567890", nullptr, kInvalidPages},
      {"1;2", nullptr, kBadCharacters},
      {"", nullptr, "* Empty is not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    type(c.text);
    if (c.error == kBadCharacters) EXPECT_TRUE(tester->any(ui::find::text(c.error))) << "shown while typing";
    const std::size_t before = starts();
    if (c.ranges.is_null()) {
      press("Split");
      EXPECT_EQ(starts(), before);
      EXPECT_EQ(page().phase(), ModulePhase::none);
      EXPECT_EQ(page().customTextError(), c.error);
      EXPECT_TRUE(tester->any(ui::find::text(c.error)));
      continue;
    }
    startRun("Split");
    ASSERT_EQ(starts(), before + 1);
    EXPECT_EQ(lastStart()["ranges"], c.ranges);
    EXPECT_EQ(page().customTextError(), "");
    press("Cancel");
  }
  json start = lastStart();
  EXPECT_EQ(start["taskType"], "Split");
  EXPECT_EQ(start["url"], "/ten.pdf");
  EXPECT_EQ(start["password"], "");
}

TEST_F(SplitTest, EachPageSplitsIntoOneFilePerPageAndSavesThemIntoAFolder) {
  pagesOf = {{"/three.pdf", 3}};
  pick("/three.pdf");
  page().setOption(SplitOption::each);
  settle();
  startRun("Split");
  json start = lastStart();
  EXPECT_EQ(start["ranges"], json({{0, 1}, {1, 2}, {2, 3}}));
  const fs::path output = start["output"].get<std::string>();
  EXPECT_FALSE(fs::exists(output)) << "the engine makes the folder";

  fs::create_directories(output);
  for (const char* part : {"three-1.pdf", "three-2.pdf", "three-3.pdf"}) std::ofstream(output / part) << part;
  engineSends({{"_name", "/Task.OnFinished"}, {"_success", true}, {"output", output.string()}});
  settleUntilAnEndIsShown();
  ASSERT_TRUE(finishedDialogShown());
  EXPECT_TRUE(tester->any(ui::find::text("Successfully Split 3 Files!")));

  // A file of a part's name already in the folder is the user's: the part
  // takes a numbered name beside it.
  const fs::path folder = scratch.path() / "chosen" / "parts";
  fs::create_directories(folder);
  std::ofstream(folder / "three-2.pdf") << "mine";
  host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
  press("Save");
  settleUntil([this] { return !finishedDialogShown(); });
  EXPECT_EQ(testing::readTextFile(folder / "three-1.pdf"), "three-1.pdf");
  EXPECT_EQ(testing::readTextFile(folder / "three-2.pdf"), "mine");
  EXPECT_EQ(testing::readTextFile(folder / "three-2 (2).pdf"), "three-2.pdf");
  EXPECT_EQ(testing::readTextFile(folder / "three-3.pdf"), "three-3.pdf");
  EXPECT_EQ(host.receivedNamed("/FileViewer.Open").back()["url"], folder.string());
  EXPECT_TRUE(page().items().empty());
  EXPECT_EQ(page().customText().text(), "");
  EXPECT_EQ(page().option(), SplitOption::each) << "the option survives the reset";
  settleUntil([&] { return !fs::exists(output); });
  EXPECT_FALSE(fs::exists(output)) << "the emptied temporary folder goes with the run";

  // No file left to split: a tap on the button starts no run until one is picked.
  EXPECT_FALSE(button("Split").args.enabled);
  press("Split");
  EXPECT_EQ(page().phase(), ModulePhase::none);
  pick("/three.pdf");
  EXPECT_TRUE(button("Split").args.enabled);
  startRun("Split");
}

// A split that reports success counts only with its parts in place.
TEST_F(SplitTest, AFinishedSplitWithoutItsPartsShowsTheError) {
  pagesOf = {{"/three.pdf", 3}};
  pick("/three.pdf");
  type("1-2, 3");
  struct Case {
    std::string name;
    bool makeFolder;
  };
  for (const Case& c : {Case{"no folder", false}, Case{"an empty folder", true}}) {
    SCOPED_TRACE(c.name);
    startRun("Split");
    const fs::path output = lastStart()["output"].get<std::string>();
    if (c.makeFolder) fs::create_directories(output);
    engineSends({{"_name", "/Task.OnFinished"}, {"_success", true}, {"output", output.string()}});
    settleUntilAnEndIsShown();
    ASSERT_TRUE(alertShown());
    EXPECT_TRUE(tester->any(ui::find::text(std::string(kTaskFailedText))));
    EXPECT_FALSE(finishedDialogShown());
    EXPECT_EQ(page().phase(), ModulePhase::none);
    press("OK");
  }
}

// The Home tab closed at any point of a run: no running task is left to the
// engine and no file to the temporary folder.
TEST_F(SplitTest, ClosingThePageMidRunLeavesNoTaskAndNoFile) {
  pagesOf = {{"/three.pdf", 3}};
  enum class Moment { reservingTheFolder, checkingTheParts };
  for (Moment moment : {Moment::reservingTheFolder, Moment::checkingTheParts}) {
    SCOPED_TRACE(moment == Moment::reservingTheFolder ? "while reserving" : "while checking the parts");
    showPage();
    pick("/three.pdf");
    type("1-2, 3");
    auto files = [] {
      std::set<fs::path> found;
      for (const auto& entry : fs::recursive_directory_iterator(temporaryFolder())) found.insert(entry.path());
      return found;
    };
    // The cover may keep files of its own there.
    const std::set<fs::path> before = files();
    const std::size_t startsBefore = starts();
    if (moment == Moment::reservingTheFolder) {
      tester->tap(ui::find::text("Split"));
      // The name is reserved on the page's worker: the page closes once it
      // exists, else the check below could pass before it was made.
      const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (files() == before && std::chrono::steady_clock::now() < hang) std::this_thread::yield();
      ASSERT_NE(files(), before) << "no name was reserved";
    } else {
      startRun("Split");
      const fs::path output = lastStart()["output"].get<std::string>();
      fs::create_directories(output);
      for (const char* part : {"three-1.pdf", "three-2.pdf"}) std::ofstream(output / part) << part;
      processorEngine.send({{"_name", "/Task.OnFinished"}, {"taskId", kTaskId}, {"_success", true}});
      // The end heard, its check under way.
      loop.runUntilIdle();
      tester->loop().runUntilIdle();
    }
    tester->pumpWidget(ui::SizedBox({}));
    // A task the engine names after its page went is cancelled by its id.
    auto noTaskLeft = [&] {
      if (moment == Moment::checkingTheParts || starts() == startsBefore) return true;
      std::vector<json> cancels = processorEngine.receivedNamed("/Task.Cancel");
      return !cancels.empty() && cancels.back()["taskId"] == kTaskId;
    };
    settleUntil([&] { return files() == before && noTaskLeft(); });
    EXPECT_EQ(files(), before);
    EXPECT_TRUE(noTaskLeft());
  }
}

TEST_F(SplitTest, AChangeCancelledInTheChooserLeavesNoFile) {
  pagesOf = {{"/three.pdf", 3}};
  pick("/three.pdf");
  EXPECT_TRUE(tester->any(ui::find::text("PAGE")));
  EXPECT_TRUE(tester->any(ui::find::text("3")));
  choose({}, ui::find::text("Change..."));
  EXPECT_TRUE(page().items().empty());
  EXPECT_TRUE(tester->any(ui::find::text("Select...")));
}

TEST_F(SplitTest, RendersAFileInBothThemes) {
  pagesOf = {{"/docs/report.pdf", 12}};
  pick("/docs/report.pdf");
  type("1-5;");
  for (bool dark : {false, true}) {
    showPage(dark);
    tester->pump(std::chrono::seconds(1));  // the icons' colour fade
    EXPECT_EQ(page().items().size(), 1u);
    EXPECT_TRUE(tester->saveImage(std::string(test_paths::buildDir()) +
                                  (dark ? "/home_split_dark.png" : "/home_split_light.png")));
  }
}

}  // namespace
}  // namespace folivra
