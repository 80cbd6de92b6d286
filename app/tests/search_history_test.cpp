/*
 * Checks the stored list of search texts, read and written through a fake host. Calls return
 * before their work is done, so each test starts them, runs the loop until it is idle and then
 * compares the list in memory, the host's stored data or the messages it received.
 */
#include "search_history.h"

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class SearchHistoryTest : public testing::AppFixture {
 protected:
  std::vector<std::string> items() const { return {history.items().begin(), history.items().end()}; }
  std::vector<json> updates() const { return host.receivedNamed("/Config.Update"); }

  // The channel comes first because the history is built from it.
  WindowChannel channel{messengers.application()};
  SearchHistoryManager history{channel};
};

TEST_F(SearchHistoryTest, LoadsTheStoredStringsOnceAndNotifies) {
  host.store("searchHistory")["data"] = json{"x", 3, "y"};
  int notified = 0;
  history.addListener([&] { ++notified; });
  // Both calls are made before the loop runs, so the second finds the load still under way and
  // must share it.
  ui::unawaited(history.ensureLoaded());
  ui::unawaited(history.ensureLoaded());
  loop.runUntilIdle();
  EXPECT_EQ(items(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(host.receivedNamed("/Config.Load").size(), 1u);
}

TEST_F(SearchHistoryTest, StoredDataThatIsNotAListReadsAsEmpty) {
  host.store("searchHistory")["data"] = "abc";
  ui::unawaited(history.ensureLoaded());
  loop.runUntilIdle();
  EXPECT_TRUE(items().empty());
}

TEST_F(SearchHistoryTest, ASearchBeforeTheFirstLoadKeepsTheStoredTexts) {
  host.store("searchHistory")["data"] = json{"older", "def"};
  // Nothing is loaded yet: the searches must not replace the stored texts but go in front of them,
  // newest first, with the repeated abc and the stored def each kept once.
  ui::unawaited(history.add("abc"));
  ui::unawaited(history.add("def"));
  ui::unawaited(history.add("abc"));
  loop.runUntilIdle();
  EXPECT_EQ(items(), (std::vector<std::string>{"abc", "def", "older"}));
  EXPECT_EQ(host.store("searchHistory")["data"], (json{"abc", "def", "older"}));
}

TEST_F(SearchHistoryTest, ClearingStoresAnEmptyList) {
  host.store("searchHistory")["data"] = json{"abc"};
  ui::unawaited(history.clear());
  loop.runUntilIdle();
  EXPECT_TRUE(items().empty());
  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(updates()[0]["value"], json::array());
  EXPECT_EQ(host.store("searchHistory")["data"], json::array());
}

}  // namespace
}  // namespace folivra
