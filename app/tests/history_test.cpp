/*
 * Checks how stored history items are read and how the manager lists opened documents, newest
 * first and each one once. The manager talks to a fake host: changes go out as messages, and the
 * stored list comes back as the reply to a load. Documents also come in through the events of a
 * fake tab model. The tests run the loop before they read a future's value or the messages the
 * host received.
 */
#include "history.h"

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::FakeTab;
using testing::FakeTabModel;

std::vector<std::string> urlsOf(const HistoryManager::Items& items) {
  std::vector<std::string> urls;
  for (const HistoryItem& item : items) urls.push_back(item.url());
  return urls;
}

TEST(HistoryItem, ReadsOnlyItemsWithAnIntegerTimeAndAStringURL) {
  testing::LogCapture log;
  // The expected item is built from a URL alone, so equality does not weigh the visit time.
  EXPECT_EQ(HistoryItem::fromJSON(json{{"url", "/docs/a.pdf"}, {"visitedAt", 1700000000000000}}),
            HistoryItem("/docs/a.pdf"));
  // The three bad items lack the time, have a fractional one, or have a number as URL; each leaves
  // one report in the log.
  EXPECT_EQ(HistoryItem::fromJSON(json{{"url", "/docs/a.pdf"}}), std::nullopt);
  EXPECT_EQ(HistoryItem::fromJSON(json{{"url", "/docs/a.pdf"}, {"visitedAt", 1.5}}), std::nullopt);
  EXPECT_EQ(HistoryItem::fromJSON(json{{"url", 3}, {"visitedAt", 1}}), std::nullopt);
  EXPECT_EQ(log.reports().size(), 3u);
  EXPECT_EQ(HistoryItem("/docs/report 2.pdf").name(), "report 2.pdf");
  EXPECT_EQ(HistoryItem("a.pdf").name(), "a.pdf");
}

class HistoryManagerTest : public testing::AppFixture {
 protected:
  // Asks for the list, which loads it from the host the first time, and runs the loop so that the
  // future has its value.
  std::vector<std::string> all() {
    auto items = history.all();
    loop.runUntilIdle();
    return urlsOf(*items.value());
  }
  static json item(const std::string& url) { return json{{"url", url}, {"visitedAt", 1}}; }

  // `history` is built from the channel and the tabs, so it is declared after both and destroyed
  // before them.
  WindowChannel channel{messengers.application()};
  FakeTabModel tabs{{}, json::array()};
  HistoryManager history{channel, tabs};
};

TEST_F(HistoryManagerTest, ReopeningMovesADocumentToTheFront) {
  history.add("a.pdf");
  history.add("b.pdf");
  history.add("a.pdf");
  loop.runUntilIdle();
  auto added = host.receivedNamed("/History.Add");
  // The host hears of all three openings, although the list holds two documents.
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2]["url"], "a.pdf");
  EXPECT_EQ(all(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST_F(HistoryManagerTest, TheHostsListFollowsWhatWasOpenedBeforeItLoaded) {
  host.reply("/History.Load",
             json{{"items", {item("new.pdf"), item("old.pdf"), "junk", json{{"url", "bad.pdf"}}, item("older.pdf")}}});
  history.add("new.pdf");
  // new.pdf, opened before the load, stays in front and its stored copy is not listed again;
  // "junk" and the entry without a time are left out.
  EXPECT_EQ(all(), (std::vector<std::string>{"new.pdf", "old.pdf", "older.pdf"}));
  EXPECT_TRUE(history.loaded());
  EXPECT_EQ(log.reports().size(), 1u) << "the entry without a time";

  // Loaded once; every call gives the same live list.
  auto first = history.all();
  auto second = history.all();
  loop.runUntilIdle();
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ(host.receivedNamed("/History.Load").size(), 1u);
}

TEST_F(HistoryManagerTest, TwoEarlyCallsBothAskAndListEachDocumentOnce) {
  host.reply("/History.Load", json{{"items", {item("a.pdf"), item("b.pdf")}}});
  auto first = history.all();
  // Asked before the first reply is in, so a second load goes out; merging the same reply twice
  // must not double the documents.
  auto second = history.all();
  loop.runUntilIdle();
  EXPECT_EQ(host.receivedNamed("/History.Load").size(), 2u);
  EXPECT_EQ(urlsOf(*second.value()), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST_F(HistoryManagerTest, AFailedLoadKeepsTheListAndCountsAsLoaded) {
  for (json reply : {json{{"items", "none"}}, json{{"_success", false}, {"error", "store unreadable"}}}) {
    // A new manager for each bad reply, since a failed load also counts as loaded and would not be
    // tried again.
    HistoryManager fresh(channel, tabs);
    fresh.add("a.pdf");
    host.reply("/History.Load", reply);
    auto items = fresh.all();
    loop.runUntilIdle();
    EXPECT_EQ(urlsOf(*items.value()), std::vector<std::string>{"a.pdf"}) << reply;
    EXPECT_TRUE(fresh.loaded());
  }
}

TEST_F(HistoryManagerTest, ClearEmptiesTheListAndTellsTheHostAndTheListeners) {
  history.add("a.pdf");
  int notified = 0;
  history.addListener([&] { ++notified; });
  history.clear();
  EXPECT_EQ(notified, 1);
  history.clear();
  EXPECT_EQ(notified, 1) << "nothing changed";
  loop.runUntilIdle();
  // The host is told both times, also when the list was already empty and the listeners heard
  // nothing.
  EXPECT_EQ(host.receivedNamed("/History.Clear").size(), 2u);
  EXPECT_TRUE(all().empty());
}

TEST_F(HistoryManagerTest, RemoveTakesOneDocumentOutAndTellsTheHostAndTheListeners) {
  history.add("a.pdf");
  history.add("gone.pdf");
  int notified = 0;
  history.addListener([&] { ++notified; });
  history.remove("gone.pdf");
  EXPECT_EQ(notified, 1);
  history.remove("never.pdf");
  EXPECT_EQ(notified, 1) << "nothing changed";
  loop.runUntilIdle();
  const auto removed = host.receivedNamed("/History.Remove");
  // The document that was never listed is still sent to the host.
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(removed[0]["url"], "gone.pdf");
  EXPECT_EQ(all(), (std::vector<std::string>{"a.pdf"}));
}

TEST_F(HistoryManagerTest, InsertedDocumentTabsWithAURLAreAdded) {
  using Kind = WindowTabEvent::Kind;
  auto tab = [](std::optional<std::string> url) { return std::make_shared<FakeTab>(std::move(url)); };
  tabs.eventController.add({Kind::insert, {tab("a.pdf"), tab(""), tab(std::nullopt), tab("b.pdf")}});
  tabs.eventController.add({Kind::remove, {tab("c.pdf")}});
  loop.runUntilIdle();
  // Tabs are added in their order, so b.pdf, the last, ends in front; an empty or absent URL adds
  // nothing, and neither does a removed tab.
  EXPECT_EQ(all(), (std::vector<std::string>{"b.pdf", "a.pdf"}));
  EXPECT_EQ(host.receivedNamed("/History.Add").size(), 2u);
}

}  // namespace
}  // namespace folivra
