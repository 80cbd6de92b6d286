#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/src/path_util.h"
#include "common/private_folder.h"
#include "pdf/src/thumb.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::EditorFixture;
using ThumbList = std::vector<std::shared_ptr<ThumbData>>;

class ThumbTest : public EditorFixture {
 protected:
  ThumbList fileThumbs(int first, int last) {
    ThumbList thumbs;
    for (int page = first; page <= last; ++page) thumbs.push_back(thumbService().get(false, file, page));
    return thumbs;
  }

  // The pages the host was asked to render, in order.
  std::vector<int> startedPages() const {
    std::vector<int> pages;
    for (const json& load : host.receivedNamed("/Thumb.Load")) pages.push_back(load["pageIndex"]);
    return pages;
  }

  // The renderer's answer to `load`, having written its file when `write`.
  void finish(testing::FakePeer& renderer, const json& load, json reply = json{{"_success", true}},
              bool write = true) {
    if (write) std::ofstream(load["output"].get<std::string>(), std::ios::binary) << "PNG";
    reply["_name"] = "RE:/Thumb.Load";
    reply["_to"] = load["_id"];
    renderer.send(reply);
    loop.runUntilIdle();
  }

  // On a disk, as most users' temporary folders are.
  testing::ScratchFolder scratch{std::filesystem::current_path()};
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
  URI file{"/docs/a.pdf", ""};
};

TEST_F(ThumbTest, NewestBatchAndTopPageGoFirstFiveAtATime) {
  thumbService().request(fileThumbs(0, 9));
  loop.runUntilIdle();
  EXPECT_EQ(startedPages(), (std::vector<int>{0, 1, 2, 3, 4}));
  thumbService().request(fileThumbs(20, 22));
  loop.runUntilIdle();
  EXPECT_EQ(startedPages().size(), 5u);

  std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  finish(host, loads[0]);
  finish(host, loads[1]);
  EXPECT_EQ(startedPages().size(), 5u) << "a finished load does not run the queue";
  loop.advance(ThumbService::kRetryDelay);
  for (int i = 2; i < 5; ++i) finish(host, loads[static_cast<std::size_t>(i)]);
  loop.advance(ThumbService::kRetryDelay);
  EXPECT_EQ(startedPages(), (std::vector<int>{0, 1, 2, 3, 4, 20, 21, 22, 5, 6}));
  EXPECT_EQ(thumbService().queuedCount(), 3u);
  EXPECT_EQ(thumbService().loadingList().size(), 5u);
}

TEST_F(ThumbTest, RequestQueuesOnlyWhatStillNeedsLoading) {
  std::shared_ptr<ThumbData> loaded = thumbService().get(false, file, 9, true);
  loop.runUntilIdle();
  finish(host, host.receivedNamed("/Thumb.Load")[0]);
  ASSERT_TRUE(loaded->loaded());
  ThumbList first = fileThumbs(0, 6);
  thumbService().request(first);
  loop.runUntilIdle();
  std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  ASSERT_TRUE(first[5]->pending());
  std::shared_ptr<ThumbData> blank = ThumbData::blank(false);
  EXPECT_TRUE(blank->loaded());

  // Already queued: only its generation moves. Loaded, running or blank: left alone.
  host.clearReceived();
  thumbService().request({first[5], loaded, first[1], blank});
  loop.runUntilIdle();
  EXPECT_EQ(first[5]->generation(), 2);
  EXPECT_EQ(first[6]->generation(), 1);
  EXPECT_EQ(thumbService().queuedCount(), 2u);
  EXPECT_TRUE(first[1]->loading());
  EXPECT_FALSE(blank->pending());
  EXPECT_TRUE(host.receivedNamed("/Thumb.Load").empty());

  // The moved one is served next, and its earlier place is passed over.
  finish(host, loads[2]);
  loop.advance(ThumbService::kRetryDelay);
  EXPECT_EQ(startedPages(), (std::vector<int>{5}));
  finish(host, loads[3]);
  loop.advance(ThumbService::kRetryDelay);
  EXPECT_EQ(startedPages(), (std::vector<int>{5, 6}));
  EXPECT_EQ(thumbService().queuedCount(), 0u);
}

// A queued thumbnail may start loading by another way (a change of
// brightness): the queue neither renders it a second time nor gives it a
// slot.
TEST_F(ThumbTest, AThumbnailLoadingOutsideTheQueueIsNotRenderedAgain) {
  ThumbList thumbs = fileThumbs(0, 7);
  thumbService().request(thumbs);
  loop.runUntilIdle();
  ASSERT_TRUE(thumbs[5]->pending());
  ASSERT_TRUE(thumbs[6]->pending());
  thumbs[5]->setIsDark(true);
  thumbs[6]->setIsDark(true);
  loop.runUntilIdle();
  std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  ASSERT_EQ(startedPages(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  finish(host, loads[5]);
  ASSERT_TRUE(thumbs[5]->loaded());

  for (int i = 0; i < 5; ++i) finish(host, loads[static_cast<std::size_t>(i)]);
  loop.advance(ThumbService::kRetryDelay);
  EXPECT_EQ(startedPages(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}))
      << "page 5 is there and page 6 is on its way";
  EXPECT_TRUE(thumbService().queuedCount() == 0);
  EXPECT_EQ(thumbService().loadingList().size(), 1u);
  finish(host, loads[6]);
  EXPECT_TRUE(thumbs[6]->loaded());
}

// Only a reply of explicit success with the file written is a picture; any
// other answer leaves the thumbnail to be asked for again.
TEST_F(ThumbTest, OnlyAWrittenFileCountsAsLoaded) {
  struct Case { const char* name; json reply; bool write; bool loaded; };
  int page = 0;
  for (const Case& c : {Case{"success and file", json{{"_success", true}, {"seconds", 0.1}}, true, true},
                        Case{"no _success", json{{"seconds", 0.1}}, true, false},
                        Case{"success, file missing", json{{"_success", true}}, false, false},
                        Case{"failure", json{{"_success", false}, {"_error", "bad page"}}, false, false},
                        Case{"no file", json{{"_success", false}, {"_error", "bad page"}, {"_notFound", true}}, false,
                             false}}) {
    std::shared_ptr<ThumbData> thumb = thumbService().get(false, file, page++, /*loadNow=*/true);
    const size_t linesBefore = log.lines().size();
    int heard = 0;
    thumb->addListener([&] { ++heard; });
    loop.runUntilIdle();
    json load = host.receivedNamed("/Thumb.Load").back();
    host.clearReceived();
    finish(host, load, c.reply, c.write);
    EXPECT_EQ(thumb->loaded(), c.loaded) << c.name;
    EXPECT_EQ(thumb->image().has_value(), c.loaded) << c.name;
    EXPECT_FALSE(thumb->loading()) << c.name;
    EXPECT_EQ(heard, 1) << c.name;
    if (c.loaded) EXPECT_EQ(*thumb->image(), thumb->output()) << c.name;
    // A file that does not render (moved, damaged) is expected: one line,
    // without the channel's report and stack.
    // A file that is gone is not even that: no warning.
    const auto warnings = [&] {
      return std::count_if(log.lines().begin() + static_cast<std::ptrdiff_t>(linesBefore), log.lines().end(),
                           [](const std::string& line) { return line.find("[WARN]") != std::string::npos; });
    };
    if (c.reply.contains("_notFound")) {
      EXPECT_EQ(warnings(), 0) << c.name;
    } else if (c.reply.contains("_error")) {
      EXPECT_EQ(warnings(), 1) << c.name;
      ASSERT_EQ(log.lines().size(), linesBefore + 1) << c.name;
      EXPECT_NE(log.lines().back().find("failed with: bad page"), std::string::npos) << log.lines().back();
      EXPECT_EQ(log.lines().back().find('\n'), std::string::npos) << log.lines().back();
    }

    thumbService().request({thumb});
    loop.runUntilIdle();
    std::vector<json> again = host.receivedNamed("/Thumb.Load");
    EXPECT_EQ(again.size(), c.loaded ? 0u : 1u) << c.name;
    if (!again.empty()) finish(host, again[0]);
  }
}

TEST_F(ThumbTest, RequestsAskForTheShownPixels) {
  json pages = dimensions({1, 2})["pageDimensions"];
  pages[1]["width"] = 1066.0;
  pages[1]["height"] = 826.0;
  json landscape = dimensions({1, 2});
  landscape["pageDimensions"] = pages;
  openEditor();
  deliver(landscape);
  const auto& documentPages = editor->document().pages();

  struct Case { const char* name; double ratio; std::function<std::shared_ptr<ThumbData>()> make;
                testing::FakePeer* renderer; int width, height; };
  for (const Case& c : std::vector<Case>{
           {"file", 1.5, [&] { return thumbService().get(false, file, 0, true); }, &host, 300, 388},
           {"RAM landscape", 1.0, [&] { return thumbService().getRAM(false, *documentPages[1]); }, &engine, 258, 200},
           {"RAM portrait", 2.0, [&] { return thumbService().getRAM(true, *documentPages[0]); }, &engine, 400, 517}}) {
    platform->pixelRatio = c.ratio;
    host.clearReceived();
    engine.clearReceived();
    std::shared_ptr<ThumbData> thumb = c.make();
    thumbService().request({thumb});  // as the view that shows it does
    loop.runUntilIdle();
    auto loads = c.renderer->receivedNamed("/Thumb.Load");
    ASSERT_EQ(loads.size(), 1u) << c.name;
    EXPECT_EQ(loads[0]["width"], c.width) << c.name;
    EXPECT_EQ(loads[0]["height"], c.height) << c.name;
    EXPECT_EQ(loads[0]["output"], thumb->output()) << c.name;
    EXPECT_TRUE(loads[0]["output"].get<std::string>().starts_with(temporaryFolder().string())) << c.name;
    EXPECT_EQ(loads[0]["isDark"], thumb->isDark()) << c.name;
    EXPECT_EQ(loads[0]["darkExclusionValue"], 0.16) << c.name;
  }
  EXPECT_EQ(engine.receivedNamed("/Thumb.Load")[0]["url"], "");
  EXPECT_EQ(ThumbService::ramKey(5, 2, 0, {kThumbHeight, kThumbWidth}), "5/2/0:258x200");
  EXPECT_EQ(ThumbService::fileKey(file, 3), "/docs/a.pdf#3:200x258");
  EXPECT_EQ(thumbService().get(false, URI{"/docs/a.pdf", "secret"}, 3)->toString(), "#3/G0 /docs/a.pdf");
}

// A page of a protected document is never drawn into a file on a disk (the
// test's temporary folder, in the build folder, is one): its thumbnail stays
// empty, and the queue goes on.
TEST_F(ThumbTest, AProtectedDocumentsPagesAreNotDrawnIntoFilesOnADisk) {
  if (heldInMemory(temporaryFolder())) GTEST_SKIP() << "the build folder is held in memory: no disk to try";
  const URI locked{"/docs/locked.pdf", "secret"};
  thumbService().request({thumbService().get(false, locked, 0), thumbService().get(false, file, 0)});
  loop.runUntilIdle();
  const std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["url"], file.url);
  const std::shared_ptr<ThumbData> empty = thumbService().get(false, locked, 0);
  EXPECT_EQ(empty->output(), "");
  EXPECT_FALSE(empty->loaded());
  EXPECT_FALSE(empty->loading());
}

// A file saved since its thumbnail was shown: asked for again, it is a new
// thumbnail, which renders only once requested, as the view that shows it
// does after the save; merely taking it renders nothing.
TEST_F(ThumbTest, AThumbnailOfAFileSavedSinceIsNewAndWaitsForARequest) {
  const std::filesystem::path path = scratch.path() / "saved.pdf";
  std::ofstream(path) << "as opened";
  const URI saved{path.string(), ""};
  std::shared_ptr<ThumbData> shown = thumbService().get(false, saved, 0, true);
  std::shared_ptr<ThumbData> unseen = thumbService().get(false, saved, 1);
  loop.runUntilIdle();
  finish(host, host.receivedNamed("/Thumb.Load").at(0));
  ASSERT_TRUE(shown->loaded());
  host.clearReceived();

  std::ofstream(path) << "as saved, a little longer";
  std::shared_ptr<ThumbData> fresh = thumbService().get(false, saved, 0);
  std::shared_ptr<ThumbData> stillUnseen = thumbService().get(false, saved, 1);
  loop.runUntilIdle();
  EXPECT_NE(fresh, shown);
  EXPECT_NE(stillUnseen, unseen);
  EXPECT_TRUE(host.receivedNamed("/Thumb.Load").empty());
  thumbService().request({fresh});
  loop.runUntilIdle();
  const std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["pageIndex"], 0);
  EXPECT_EQ(loads[0]["output"], fresh->output());
}

// A protected file's page asked for before its password was known never
// renders; asked for with the password, it is made anew. A picture that is
// there is shared whatever password asks, as the cache key has none.
TEST_F(ThumbTest, AThumbnailMadeWithoutThePasswordIsMadeAnewWithIt) {
  const URI unknown{"/docs/locked.pdf", ""};
  const URI known{"/docs/locked.pdf", "secret"};
  std::shared_ptr<ThumbData> failed = thumbService().get(false, unknown, 0, true);
  loop.runUntilIdle();
  finish(host, host.receivedNamed("/Thumb.Load").at(0),
         json{{"_success", false}, {"_error", "the document does not open"}}, false);
  ASSERT_FALSE(failed->loaded());

  std::shared_ptr<ThumbData> unlocked = thumbService().get(false, known, 0);
  EXPECT_NE(unlocked, failed);
  EXPECT_EQ(unlocked->uri().password, "secret");
  EXPECT_EQ(thumbService().get(false, known, 0), unlocked) << "kept while the password stays";

  std::shared_ptr<ThumbData> plain = thumbService().get(false, file, 0, true);
  loop.runUntilIdle();
  finish(host, host.receivedNamed("/Thumb.Load").back());
  ASSERT_TRUE(plain->loaded());
  EXPECT_EQ(thumbService().get(false, URI{file.url, "other"}, 0), plain);
}

// Asked for without a password (a recent file's cover) before the open
// document's thumbnail has its picture: the one made with the password is
// kept, not dropped for one that cannot render, which would leave the
// document's own control waiting for a load nobody asks for any more.
TEST_F(ThumbTest, AThumbnailWithThePasswordIsKeptWhenAskedForWithout) {
  const URI known{"/docs/locked.pdf", "secret"};
  std::shared_ptr<ThumbData> shown = thumbService().get(false, known, 0, true);
  EXPECT_EQ(thumbService().get(false, URI{known.url, ""}, 0, true), shown);
  EXPECT_EQ(shown->uri().password, "secret");
  EXPECT_EQ(thumbService().get(false, known, 0), shown);
}

TEST_F(ThumbTest, PagesShowTheFilesThumbnailUntilStale) {
  loadedEditor({1, 2, 3});
  std::shared_ptr<ThumbData> stored = editor->document().pages()[1]->thumb();
  EXPECT_EQ(stored, thumbService().get(false, editor->document().uri(), 1));
  EXPECT_TRUE(host.receivedNamed("/Thumb.Load").empty()) << "a file thumbnail waits for a request";

  deliver(dimensions({2, 1, 3}));  // pages 1 and 2 swap places
  std::shared_ptr<ThumbData> edited = editor->document().pages()[0]->thumb();
  EXPECT_NE(edited, stored);
  EXPECT_EQ(edited, editor->document().pages()[0]->thumb()) << "one per page version";
  loop.runUntilIdle();
  EXPECT_TRUE(engine.receivedNamed("/Thumb.Load").empty()) << "a page as edited waits for a request too";
  thumbService().request({edited});
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/Thumb.Load").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Thumb.Load")[0]["pageIndex"], 0);
  EXPECT_EQ(editor->document().pages()[2]->thumb(), thumbService().get(false, editor->document().uri(), 2));

  // Page ids repeat across documents: another document's moved page with
  // the same id and version has a thumbnail of its own.
  openEditor("/docs/other.pdf");
  deliver(dimensions({1, 2, 3}, false, 6));
  deliver(dimensions({2, 1, 3}, false, 6));
  EXPECT_NE(editor->document().pages()[0]->thumb().get(), edited.get());
}

TEST_F(ThumbTest, DarkThemeRendersShownThumbnailsAgainIntoNewFiles) {
  std::shared_ptr<ThumbData> thumb = thumbService().get(false, file, 0, true);
  loop.runUntilIdle();
  finish(host, host.receivedNamed("/Thumb.Load")[0]);
  std::string light = *thumb->image();

  platform->brightness = Brightness::dark;
  platform->changes.notifyListeners();
  loop.runUntilIdle();
  thumb->setIsDark(window->brightness() == Brightness::dark);  // as the thumbnail control does
  loop.runUntilIdle();
  ASSERT_EQ(host.receivedNamed("/Thumb.Load").size(), 2u);
  json dark = host.receivedNamed("/Thumb.Load")[1];
  EXPECT_EQ(dark["isDark"], true);
  EXPECT_NE(dark["output"], light);
  EXPECT_EQ(*thumb->image(), light) << "the old picture shows until the new one is there";

  // Back to light before the dark file came: the dark picture is not kept
  // for a light window; the light one is rendered next.
  thumb->setIsDark(false);
  loop.runUntilIdle();
  EXPECT_EQ(host.receivedNamed("/Thumb.Load").size(), 2u) << "one load at a time";
  finish(host, dark);
  ASSERT_EQ(host.receivedNamed("/Thumb.Load").size(), 3u);
  json again = host.receivedNamed("/Thumb.Load")[2];
  EXPECT_EQ(again["isDark"], false);
  EXPECT_EQ(again["output"], thumb->output());
  finish(host, again);
  EXPECT_EQ(*thumb->image(), again["output"]);

  // The temporary folder outlives the run: files no longer shown go.
  EXPECT_TRUE(std::filesystem::exists(*thumb->image()));
  EXPECT_FALSE(std::filesystem::exists(light)) << "the replaced picture";
  EXPECT_FALSE(std::filesystem::exists(dark["output"].get<std::string>()))
      << "rendered for the brightness left";
}

}  // namespace
}  // namespace folivra
