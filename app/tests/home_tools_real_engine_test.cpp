// The Home combine, split and compress tools against the real engine: the
// files they save are read back through the engine.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "home/compress_contents.h"
#include "home/merge_contents.h"
#include "home/split_contents.h"
#include "pdf/src/channel.h"
#include "pdf/src/processor.h"
#include "test_paths.h"
#include "tests/support/home_tool_fixture.h"
#include "tests/support/real_engine.h"
#include "ui/material/toggleable.h"
#include "window.h"

namespace folivra {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The shared processor reopened on the real engine in place of the fake one.
class HomeToolsRealEngineTest : public testing::HomeToolFixture {
 protected:
  // The constructor finishes the swap before a test body runs: the processor set up earlier is
  // closed and reset, the engine started, and the relay put in place before init(), so it is there
  // while the processor opens. EXPECT is used because gtest's fatal assertions return from the
  // function, which a constructor does not allow.
  HomeToolsRealEngineTest() {
    await(Processor::instance().close());
    Processor::resetForTesting();
    testing::startEngineOnce();
    relay = std::make_unique<testing::EngineRelay>(messengers, host);
    ui::Future<void> opening = Processor::instance().init();
    EXPECT_TRUE(settleUntilDone([&] { return opening.isCompleted(); }));
  }
  // Takes the widgets down first, by pumping an empty box, so no page is mounted while the
  // processor closes. The wait covers the relay as well as the closing future, because connections
  // opened during a test may still be ending. The relay belongs to this class and so is destroyed
  // before the base fixture's messengers and host, which it was built with.
  ~HomeToolsRealEngineTest() override {
    if (tester) {
      tester->pumpWidget(ui::SizedBox({}));
      settle();
    }
    ui::Future<void> closing = Processor::instance().close();
    EXPECT_TRUE(settleUntilDone([&] { return closing.isCompleted() && relay->allClosed(); }));
  }

  // Settles until `done`; false when a generous limit passes first (a hang,
  // not a timing). The engine and the disk work run on their own threads.
  bool settleUntilDone(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested before the limit, so one that already holds returns true without
    // turning the loop. The limit is 60 seconds of steady time, which changes to the system clock
    // do not affect.
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      loop.runUntilIdle();
      // The constructor waits here too, before a test has shown a page, so there may be no tester
      // to settle.
      if (tester) settle();
      std::this_thread::yield();
    }
    return true;
  }

  // A page count of 0 stands for a row not yet read. An empty list counts as unread, otherwise a
  // wait begun before the chosen files are listed would end at once.
  bool allPagesRead(const HomeModeState& state) {
    for (const HomeFileItemPtr& item : state.items())
      if (item->pages == 0) return false;
    return !state.items().empty();
  }

  std::int64_t pagesOfFile(const fs::path& file) {
    ui::Future<std::int64_t> reading = Processor::instance().getPages(URI{file.string(), ""});
    EXPECT_TRUE(settleUntilDone([&] { return reading.isCompleted(); }));
    // -1 cannot be mistaken for a page count, so a read that timed out also fails the caller's
    // comparison.
    return reading.isCompleted() ? reading.value() : -1;
  }

  // The engine's hits for `word` on the file's page `pageIndex`, each with
  // the text around it: they show that page's text.
  std::vector<std::string> hitsOnPage(const std::string& file, const std::string& word, std::int64_t pageIndex) {
    // Opens a connection of its own to the file, waits for the document to load, searches, and
    // collects hits from the messages that arrive while settleUntilDone turns the loop.
    ui::Future<std::int64_t> connecting = window->createConnection(0, json{{"url", file}, {"password", ""}});
    EXPECT_TRUE(settleUntilDone([&] { return connecting.isCompleted(); }));
    // EXPECT does not stop the function, so a connection that did not open returns here before its
    // value is used.
    if (!connecting.isCompleted()) return {};
    PDFChannel channel(window->channel().messenger(), connecting.value(), "[find test]");
    bool loaded = false;
    bool searched = false;
    std::vector<std::string> hits;
    // The listener refers to the three locals above, which are destroyed before the channel
    // because they are declared after it. The close is therefore awaited before returning.
    channel.addListener([&](const NativeMessagePtr& message) {
      const std::string& name = message->name();
      if (name == "documentDimensions") loaded = true;
      if (name == "/Find.Progress" && (*message)["finded"] == (*message)["total"]) searched = true;
      // Hits on other pages are dropped. A hit is stored with its match in brackets: "a ", "Lorem"
      // and " b" become "a [Lorem] b", so equal lists mean equal matches in equal surroundings.
      if (name == "/Find.Result" && (*message)["pageIndex"] == pageIndex)
        hits.push_back((*message)["pre"].get<std::string>() + "[" + (*message)["text"].get<std::string>() + "]" +
                       (*message)["post"].get<std::string>());
    });
    EXPECT_TRUE(settleUntilDone([&] { return loaded; }));
    // The future of the send is not needed: the end of the search is recognised by the progress
    // message whose two counts agree.
    ui::unawaited(
        channel.send(json{{"_name", "/Find.Start"}, {"text", word}, {"caseSensitive", false}, {"contextLength", 48}}));
    EXPECT_TRUE(settleUntilDone([&] { return searched; }));
    ui::Future<void> closing = channel.close();
    // The connection's end is awaited with the processor's, at the test's end.
    EXPECT_TRUE(settleUntilDone([&] { return closing.isCompleted(); }));
    return hits;
  }

  // The split page with `file` listed, once its pages are read.
  SplitContentsState& showSplitWith(const std::string& file) {
    show(onBackground(std::make_shared<SplitContents>(std::type_index(typeid(ToolSplitIntent)))));
    // The cast to a reference throws std::bad_cast if another page is showing, so the test fails
    // here and not later on a wrong state.
    auto& page = dynamic_cast<SplitContentsState&>(*pageStates().at(0));
    choose({file}, ui::find::text("Select..."));
    EXPECT_TRUE(settleUntilDone([&] { return allPagesRead(page); }));
    return page;
  }
  // Splits and saves into a new folder; the page counts of the files there,
  // in ascending order.
  std::vector<std::int64_t> splitIntoFolder() {
    press("Split");
    // Waiting for either dialog lets a failed split end the wait at once instead of running into
    // the time limit. The empty result then differs from what the tests expect.
    EXPECT_TRUE(settleUntilDone([this] { return finishedDialogShown() || alertShown(); }));
    if (!finishedDialogShown()) return {};
    const fs::path folder = scratch.path() / "parts";
    // The panel's answer is set up before the press that asks for it. The folder is not created
    // here: directory_iterator throws if it is absent, so saving has to make it.
    host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
    press("Save");
    EXPECT_TRUE(settleUntilDone([this] { return !finishedDialogShown(); }));
    std::vector<std::int64_t> pages;
    for (const fs::directory_entry& part : fs::directory_iterator(folder)) pages.push_back(pagesOfFile(part.path()));
    // Directory iteration has no specified order, so the counts are sorted to compare reliably.
    std::sort(pages.begin(), pages.end());
    return pages;
  }

  static std::string sample(const char* name) { return (fs::path(test_paths::samplePdfs()) / name).string(); }

  std::unique_ptr<testing::EngineRelay> relay;
};

TEST_F(HomeToolsRealEngineTest, CombinedFilesAreSavedAsOneDocumentInListOrder) {
  show(onBackground(std::make_shared<MergeContents>(std::type_index(typeid(ToolMergeIntent)))));
  auto& page = dynamic_cast<MergeContentsState&>(*pageStates().at(0));
  choose({sample("minimal-document.pdf"), sample("pdflatex-4-pages.pdf")}, icon("common-file-text-add"));
  ASSERT_TRUE(settleUntilDone([&] { return allPagesRead(page); }));

  press("Combine");
  ASSERT_TRUE(settleUntilDone([this] { return finishedDialogShown() || alertShown(); }));
  ASSERT_TRUE(finishedDialogShown());
  const fs::path destination = scratch.path() / "combined.pdf";
  host.reply("/SavePanel.Open", json{{"items", {destination.string()}}});
  press("Save");
  ASSERT_TRUE(settleUntilDone([this] { return !finishedDialogShown(); }));

  // One page from the first file and four from the second.
  EXPECT_EQ(pagesOfFile(destination), 5);
  const std::vector<std::string> first = hitsOnPage(sample("minimal-document.pdf"), "Lorem", 0);
  // Without this check, two searches that both found nothing would compare equal below and prove
  // nothing about the order.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(hitsOnPage(destination.string(), "Lorem", 0), first);
}

// Among several listed files, the alert says which one could not be read.
TEST_F(HomeToolsRealEngineTest, ACombineThatCannotReadAFileNamesIt) {
  show(onBackground(std::make_shared<MergeContents>(std::type_index(typeid(ToolMergeIntent)))));
  auto& page = dynamic_cast<MergeContentsState&>(*pageStates().at(0));
  const fs::path fake = scratch.path() / "notes.pdf";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // file is chosen.
  std::ofstream(fake) << "plain text, not a PDF\n";
  // The unreadable file sits between two good ones, so naming simply the first or the last file
  // would not pass.
  choose({sample("minimal-document.pdf"), fake.string(), sample("pdflatex-4-pages.pdf")}, icon("common-file-text-add"));
  // Waits for the last row's count, and makes no demand on the middle row, whose file has no pages
  // to read.
  ASSERT_TRUE(settleUntilDone([&] { return page.items().size() == 3 && page.items().back()->pages != 0; }));

  press("Combine");
  ASSERT_TRUE(settleUntilDone([this] { return finishedDialogShown() || alertShown(); }));
  ASSERT_TRUE(alertShown());
  const std::string& message = tester->widget<AlertDialog>(ui::find::byType<AlertDialog>()).args.message;
  // The full path must lead the message; the reason after the colon is left open.
  EXPECT_TRUE(message.starts_with(fake.string() + ": ")) << message;
}

TEST_F(HomeToolsRealEngineTest, TypedRangesSplitIntoOneFileEachInTheChosenFolder) {
  SplitContentsState& page = showSplitWith(sample("GeoTopo-komprimiert.pdf"));
  page.customText().setText("1-2, 3");
  settle();
  // Range "1-2" gives a file of two pages and "3" a file of one, which sort to 1, 2.
  EXPECT_EQ(splitIntoFolder(), (std::vector<std::int64_t>{1, 2}));
}

// A page tree that claims two billion pages for the one it holds: the row
// reads one page, and "each page" makes one file.
TEST_F(HomeToolsRealEngineTest, AClaimedPageCountSplitsIntoThePagesTheFileHolds) {
  const fs::path claims = scratch.path() / "claims.pdf";
  // The single entry in /Kids contradicts /Count. The file also has no cross-reference table, so
  // its objects have to be found by scanning.
  std::ofstream(claims) << "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 2000000000 >> endobj\n"
                           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n"
                           "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n";
  SplitContentsState& page = showSplitWith(claims.string());
  EXPECT_EQ(page.items().at(0)->pages, 1);
  // The radio button is found by the option it stands for, which does not depend on its label or
  // position.
  tester->tap(ui::find::byWidgetPredicate([](const ui::Widget& widget) {
    auto* radio = dynamic_cast<const ui::Radio<SplitOption>*>(&widget);
    return radio && radio->args.value == SplitOption::each;
  }));
  settle();
  EXPECT_EQ(splitIntoFolder(), (std::vector<std::int64_t>{1}));
}

TEST_F(HomeToolsRealEngineTest, CompressedFilesAreSavedSmallerWithTheirPages) {
  show(onBackground(std::make_shared<CompressContents>(std::type_index(typeid(ToolBatchCompressIntent)))));
  auto& page = *pageStates().at(0);
  const std::string input = sample("cmyk-image.pdf");
  choose({input}, icon("common-file-text-add"));
  // This page is ready once the row has a size; a negative size means it is not known yet.
  ASSERT_TRUE(settleUntilDone([&] { return !page.items().empty() && page.items().back()->size >= 0; }));

  press("Compress");
  ASSERT_TRUE(settleUntilDone([this] { return finishedDialogShown() || alertShown(); }));
  ASSERT_TRUE(finishedDialogShown());
  const fs::path folder = scratch.path() / "smaller";
  // Created beforehand, unlike the folder of the split tests.
  fs::create_directories(folder);
  host.reply("/OpenPanel.Open", json{{"items", {folder.string()}}});
  press("Save As...");
  ASSERT_TRUE(settleUntilDone([this] { return !finishedDialogShown(); }));

  // The result keeps the input's file name, so the separate folder keeps the two apart for the
  // comparison below.
  const fs::path result = folder / "cmyk-image.pdf";
  ASSERT_TRUE(fs::exists(result));
  EXPECT_LT(fs::file_size(result), fs::file_size(input));
  EXPECT_EQ(pagesOfFile(result), pagesOfFile(input));
}

}  // namespace
}  // namespace folivra
