/*
 * Checks the fake engine and the fake host by talking to them through the application's own
 * channels, over a pair of joined messengers. Replies and events are delivered when the virtual
 * loop runs, so expectations on them come after runUntilIdle.
 */
#include <gtest/gtest.h>

#include "base/src/channel.h"
#include "tests/support/fake_engine.h"
#include "tests/support/fake_host.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;

TEST(FakeEngine, AnswersDirectlyWithNothingAndLateByScript) {
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeEngine engine(messengers.host(), 12);
  Channel channel(messengers.application(), "//conn#12", "doc/12");
  std::vector<std::string> events;
  channel.addListener([&](const NativeMessagePtr& m) { events.push_back(m->name()); });

  engine.replyLater("/Outline.Load", [](const json& request) { return json{{"echo", request["_id"]}}; });
  // Request ids follow the sending order, shared by send and post: the outline request gets 2 and
  // the find request 3. The echo and the failure below rely on this, so a request added earlier
  // would shift both.
  auto direct = channel.send(json{{"_name", "/SetCursor"}});
  auto outline = channel.post(json{{"_name", "/Outline.Load"}});
  auto held = channel.post(json{{"_name", "/Find"}});
  engine.sendFrame(json{{"pageIndex", 3}});
  loop.runUntilIdle();

  EXPECT_EQ(direct.value(), NativeMessage::empty());
  EXPECT_EQ(outline.value()->map()["echo"], 2);
  EXPECT_FALSE(held.isCompleted());
  // The unscripted post stayed open until this failure, addressed by name and id, completes it.
  engine.sendFailure("/Find", 3, "cancelled", 7);
  loop.runUntilIdle();
  EXPECT_EQ(held.value()->map()["_errorCode"], 7);
  EXPECT_EQ(events, (std::vector<std::string>{"/Frame"}));
  EXPECT_EQ(engine.received().size(), 3u);
}

TEST(FakeHost, AnswersUnhandledNamesAndRecordsRequests) {
  ui::VirtualEventLoop loop;
  ui::MessengerPair messengers;
  testing::FakeHost host(messengers.host());
  WindowChannel channel(messengers.application());
  host.markUnhandled("/Debug.Crash");
  auto reply = channel.send(json{{"_name", "/Debug.Crash"}});
  loop.runUntilIdle();
  EXPECT_EQ(reply.value()->map()["_error"], "unhandled");
  // A request answered as unhandled is still recorded.
  ASSERT_EQ(host.receivedNamed("/Debug.Crash").size(), 1u);
}

}  // namespace
}  // namespace folivra
