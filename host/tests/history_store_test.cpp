/*
 * Drives the history list through its own methods and through the channel functions, on a config
 * store that keeps its files in a fake file system. Some tests put raw text under the store's path
 * and check what loading makes of it. The clock is a variable of the fixture, so visit times are
 * exact and change only when a test moves them.
 */
#include "host/core/history_store.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/core/config_store.h"
#include "host/core/store_methods.h"
#include "host/os/fake/fake_file_system.h"

namespace gui {
namespace {

using nlohmann::json;

class HistoryStoreTest : public ::testing::Test {
 protected:
  // Loads the list anew at each call, so it shows what is stored and not a copy held by the test.
  std::vector<std::string> urls() {
    std::vector<std::string> result;
    for (const auto& entry : history.LoadItems()) result.push_back(entry["url"]);
    return result;
  }
  // Writes past the config store, so a test can leave text there that is no valid JSON.
  void store(const std::string& content) { files.files[stores.PathOf("history")] = content; }

  FakeFileSystem files;
  ConfigStore stores{files};
  // The history's clock reads this variable through the lambda at call time, so raising it between
  // two additions gives them different times.
  std::int64_t now = 1'700'000'000'000'000;
  HistoryStore history{stores, [this] { return now; }};
};

// Adding "/a.pdf" again moves its entry to the front with the new time, start plus 2, and makes no
// second entry.
TEST_F(HistoryStoreTest, AddPutsTheDocumentFirstWithItsVisitTime) {
  history.Add("/a.pdf");
  now += 1;
  history.Add("/b.pdf");
  now += 1;
  history.Add("/a.pdf");
  EXPECT_EQ(history.LoadItems(), json::parse(R"([
    {"url": "/a.pdf", "visitedAt": 1700000000000002},
    {"url": "/b.pdf", "visitedAt": 1700000000000001}])"));
}

// With equal times the order can come only from the calls: the later one stands first.
TEST_F(HistoryStoreTest, SameInstantKeepsTheOrderOfTheCalls) {
  history.Add("/a.pdf");
  history.Add("/b.pdf");
  EXPECT_EQ(urls(), (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
}

TEST_F(HistoryStoreTest, KeepsTheNewestSixtyFour) {
  // Numbers 0 to 64 make 65 additions, one more than fits, so "/0.pdf" drops off the end.
  for (int index = 0; index < 65; ++index) history.Add("/" + std::to_string(index) + ".pdf");
  const auto kept = urls();
  ASSERT_EQ(kept.size(), HistoryStore::kMaxItems);
  EXPECT_EQ(kept.front(), "/64.pdf");
  EXPECT_EQ(kept.back(), "/1.pdf");
}

// A long list in the file (written by hand or by another program) reaches
// no reader beyond the limit, and the next addition writes the short list.
TEST_F(HistoryStoreTest, AStoredListBeyondTheLimitIsCutOnLoad) {
  // The invalid first element does not use up a place: if it did, the last url kept would be
  // "/62.pdf". The order is that of the file, since "/0.pdf" comes first with the lowest time.
  json items = json::array({"not an entry"});
  for (int index = 0; index < 20'000; ++index)
    items.push_back({{"url", "/" + std::to_string(index) + ".pdf"}, {"visitedAt", index}});
  store(json{{"items", items}}.dump());
  const auto kept = urls();
  ASSERT_EQ(kept.size(), HistoryStore::kMaxItems);
  EXPECT_EQ(kept.front(), "/0.pdf");
  EXPECT_EQ(kept.back(), "/63.pdf");
  history.Add("/new.pdf");
  EXPECT_EQ(stores.Load("history")["items"].size(), HistoryStore::kMaxItems);
}

TEST_F(HistoryStoreTest, UnusableStoresGiveAnEmptyList) {
  for (const char* content :
       {"", "garbage", "[]", R"({"other": 1})", R"({"items": {"url": "/a.pdf"}})", R"({"items": "text"})"}) {
    store(content);
    EXPECT_EQ(history.LoadItems(), json::array()) << content;
  }
}

TEST_F(HistoryStoreTest, LeavesOutInvalidEntriesAndDropsThemOnTheNextAdd) {
  store(R"({"other": true, "items": [
    {"url": "/a.pdf", "visitedAt": 1, "extra": "kept"},
    {"url": "/no-time.pdf"},
    {"url": 7, "visitedAt": 2},
    "text",
    {"url": "/b.pdf", "visitedAt": "whenever"}]})");
  // An entry needs a url that is text and a visitedAt of whatever type, so "whenever" passes and
  // the entry without a time does not.
  EXPECT_EQ(urls(), (std::vector<std::string>{"/a.pdf", "/b.pdf"}));
  EXPECT_EQ(history.LoadItems()[0]["extra"], "kept");

  history.Add("/c.pdf");
  const auto stored = stores.Load("history");
  EXPECT_EQ(stored["other"], true);
  // The new entry and the two valid ones; the three invalid ones are gone from the file, while the
  // unrelated key "other" survives.
  EXPECT_EQ(stored["items"].size(), 3u);
}

TEST_F(HistoryStoreTest, ChannelMethods) {
  HistoryAdd(history, {{"url", "/a.pdf"}});
  EXPECT_EQ(HistoryLoad(history, json::object()),
            (json{{"items", {{{"url", "/a.pdf"}, {"visitedAt", now}}}}}));
  EXPECT_EQ(HistoryClear(history, json::object()), json::object());
  EXPECT_EQ(HistoryLoad(history, json::object()), (json{{"items", json::array()}}));
  // Clearing stores an empty list under "items" and does not remove the key.
  EXPECT_EQ(stores.Load("history"), (json{{"items", json::array()}}));
  EXPECT_THROW(HistoryAdd(history, {{"url", 1}}), json::exception);
}

// A document that could not be opened leaves the list; the others keep
// their places and times.
TEST_F(HistoryStoreTest, RemoveDropsTheDocumentOnly) {
  history.Add("/a.pdf");
  history.Add("/gone.pdf");
  history.Add("/b.pdf");
  EXPECT_EQ(HistoryRemove(history, {{"url", "/gone.pdf"}}), json::object());
  EXPECT_EQ(urls(), (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
  // Removing a url that is not listed changes nothing and is no error.
  HistoryRemove(history, {{"url", "/never-listed.pdf"}});
  EXPECT_EQ(urls(), (std::vector<std::string>{"/b.pdf", "/a.pdf"}));
}

}  // namespace
}  // namespace gui
