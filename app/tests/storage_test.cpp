/*
 * Drives a Storage against a fake host over a messenger pair and checks both sides: the values and
 * notifications the store shows, and the messages the host received. Messages and load replies
 * move while the virtual loop runs, so a test acts, calls runUntilIdle and then asserts; an
 * assertion placed before that call checks what happens at once. The last test leaves the host out
 * and checks LoadOnce alone, with a load that throws.
 */
#include "base/src/storage.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/src/channel.h"
#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;

class StorageTest : public ::testing::Test {
 protected:
  // Counts only what the application sent: updates that a test sends from the host do not appear
  // here.
  std::vector<json> updates() const { return host.receivedNamed("/Config.Update"); }

  // Members are destroyed in reverse order, so the loop outlives the channel and the host, and the
  // messenger pair outlives both its users.
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeHost host{messengers.host()};
  WindowChannel channel{messengers.application()};
};

TEST_F(StorageTest, LoadsOnceAndLaysTheHostsValuesOverTheDefaults) {
  host.store("prefs") = json{{"theme", "dark"}, {"zoom", 2}};
  Storage prefs(channel, "prefs", json{{"theme", "light"}, {"recordMessages", false}});
  int notified = 0;
  prefs.addListener([&] { ++notified; });

  auto first = prefs.ensureLoaded();
  // Asked while the first load is still under way, so it joins that load: both futures give true,
  // yet the host sees one request.
  auto second = prefs.ensureLoaded();
  EXPECT_EQ(prefs.state(), LoadState::loading);
  loop.runUntilIdle();
  EXPECT_TRUE(first.value());
  EXPECT_TRUE(second.value());
  EXPECT_EQ(host.receivedNamed("/Config.Load").size(), 1u);
  // The host wins where both have a key (theme), and keys that only one side has are kept: zoom
  // from the host, recordMessages from the defaults.
  EXPECT_EQ(prefs.values(), (json{{"theme", "dark"}, {"zoom", 2}, {"recordMessages", false}}));
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(updates().empty());

  // Once loaded, the future is complete without a turn of the loop and gives false: true is for
  // callers that had to wait for a load.
  auto third = prefs.ensureLoaded();
  ASSERT_TRUE(third.isCompleted());
  EXPECT_FALSE(third.value());
  // The stored integer 2 is read as a double, the type of the fallback.
  EXPECT_EQ(prefs.get("zoom", 1.0), 2.0);
  EXPECT_EQ(prefs.get<std::string>("theme", ""), "dark");
}

TEST_F(StorageTest, KeepsTheDefaultsWhenTheHostHasNoValues) {
  // The reply holds an empty array where an object of values would be; it must count as no values
  // and leave the defaults whole.
  host.reply("/Config.Load", json{{"values", json::array()}});
  Storage store(channel, "signatures", json{{"items", json::array()}});
  auto loaded = store.ensureLoaded();
  loop.runUntilIdle();
  EXPECT_TRUE(loaded.value());
  EXPECT_EQ(store.values(), (json{{"items", json::array()}}));
}

TEST_F(StorageTest, GivenValuesNeverAskTheHost) {
  // The third argument is the defaults, the fourth the values already known, which make the store
  // loaded from the start.
  Storage store(channel, "traces", std::nullopt, json{{"a", 1}});
  auto loaded = store.ensureLoaded();
  ASSERT_TRUE(loaded.isCompleted());
  EXPECT_FALSE(loaded.value());
  loop.runUntilIdle();
  EXPECT_TRUE(host.received().empty());
}

TEST_F(StorageTest, SendsEachChangeAndNotifiesOnce) {
  Storage store(channel, "prefs", json{{"zoom", 1}});
  int notified = 0;
  store.addListener([&] { ++notified; });

  // The JSON library compares the integer 1 and the double 1.0 as equal, so this is no change.
  store.set("zoom", 1.0);   // equal: nothing
  store.remove("absent");   // absent: nothing
  store.set("absent", nullptr);
  loop.runUntilIdle();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(updates().empty());

  store.set("zoom", 2);
  // Setting null removes the key here, but the host is still told, with a null value.
  store.set("zoom", nullptr);
  loop.runUntilIdle();
  EXPECT_EQ(notified, 2);
  EXPECT_FALSE(store.contains("zoom"));
  ASSERT_EQ(updates().size(), 2u);
  EXPECT_EQ(updates()[0]["value"], 2);
  // Compares the whole message, so the _id of 2 also shows that nothing but the first update went
  // out before it.
  EXPECT_EQ(updates()[1], (json{{"_name", "/Config.Update"}, {"_id", 2}, {"name", "prefs"}, {"key", "zoom"}, {"value", nullptr}}));
  EXPECT_TRUE(host.store("prefs")["zoom"].is_null());
}

// A process-wide owner can keep a store after the window, and its channel,
// went away: the store then changes its map and tells its listeners, but
// never reaches for the gone channel.
TEST_F(StorageTest, OutlivesItsChannelQuietly) {
  auto shortLived = std::make_unique<WindowChannel>(messengers.application());
  auto store = std::make_unique<Storage>(*shortLived, "traces", json::object(), json::object());
  int notified = 0;
  store->addListener([&] { ++notified; });
  shortLived.reset();

  store->set("appOpenedFirstTime", "today");
  loop.runUntilIdle();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ((*store)["appOpenedFirstTime"], "today");
  EXPECT_TRUE(updates().empty());
  // The store is destroyed after its channel, so its destructor must manage without the channel
  // too.
  store.reset();

  // Not yet loaded when its channel goes: it keeps its defaults.
  shortLived = std::make_unique<WindowChannel>(messengers.application());
  // No values are given, so ensureLoaded has a load to do and must still complete with the channel
  // gone.
  Storage unloaded(*shortLived, "contentPrefs", json{{"face", "Helvetica"}});
  shortLived.reset();
  auto loaded = unloaded.ensureLoaded();
  loop.runUntilIdle();
  EXPECT_TRUE(loaded.isCompleted());
  EXPECT_EQ(unloaded.values(), (json{{"face", "Helvetica"}}));
  EXPECT_TRUE(host.receivedNamed("/Config.Load").empty());
}

TEST_F(StorageTest, TakesTheHostsUpdatesForItsOwnNameQuietly) {
  Storage prefs(channel, "prefs");
  int notified = 0;
  prefs.addListener([&] { ++notified; });
  host.send(json{{"_name", "/Config.Update"}, {"name", "prefs"}, {"key", "theme"}, {"value", "dark"}});
  host.send(json{{"_name", "/Config.Update"}, {"name", "prefs"}, {"key", "gone"}, {"value", nullptr}});
  host.send(json{{"_name", "/Config.Update"}, {"name", "history"}, {"key", "theme"}, {"value", "light"}});
  // Dropped because its key is not a string; the message before it is dropped because it names
  // another store.
  host.send(json{{"_name", "/Config.Update"}, {"name", "prefs"}, {"key", 5}, {"value", "x"}});
  loop.runUntilIdle();
  EXPECT_EQ(prefs.values(), (json{{"theme", "dark"}, {"gone", nullptr}}));
  // A null from the host stays as an entry, unlike a null passed to set, which removes the key.
  EXPECT_TRUE(prefs.contains("gone"));
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(updates().empty());
}

// A load that fails still ends, so that no caller waits for ever.
class FailingLoad : public LoadOnce {
 protected:
  ui::Future<void> loadImpl() override {
    // Makes this a coroutine, so the exception ends up in the returned future instead of leaving
    // the call itself.
    co_await ui::Future<void>::fromValue();
    throw std::runtime_error("store unreadable");
  }
};

TEST(LoadOnce, AFailedLoadEndsWithAFlagAndAReport) {
  ui::VirtualEventLoop loop;
  testing::LogCapture log;
  FailingLoad object;
  int events = 0;
  auto subscription = object.loadEvents().listen([&](int) { ++events; });
  auto first = object.ensureLoaded();
  auto second = object.ensureLoaded();
  loop.runUntilIdle();
  // True says only that the caller waited for the load; the failure shows in loadFailed, while
  // isLoaded holds as after a good load.
  EXPECT_TRUE(first.value());
  EXPECT_TRUE(second.value());
  EXPECT_TRUE(object.isLoaded());
  EXPECT_TRUE(object.loadFailed());
  EXPECT_EQ(events, 1);
  // One report for the one load, though two callers waited on it.
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "store unreadable");
}

}  // namespace
}  // namespace folivra
