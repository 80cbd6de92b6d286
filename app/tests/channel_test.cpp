/*
 * Drives a WindowChannel against a fake host over a pair of messengers and checks how requests are
 * numbered, addressed, answered and released. send() takes the reply the host gives directly,
 * whereas post() waits for a later message whose _to names the request's id. Messages travel as
 * the virtual loop runs, so the tests mostly queue them, run the loop and then look at the
 * futures, at what the host received and at the captured log. Ids start at 1 in each fresh
 * fixture, which is why the tests can name them literally.
 */
#include "base/src/channel.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "tests/support/fake_host.h"
#include "tests/support/log_capture.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::FakeHost;
using testing::LogCapture;

class ChannelTest : public ::testing::Test {
 protected:
  // Runs the loop until nothing is left to do and gives the future's value.
  NativeMessagePtr settle(const ui::Future<NativeMessagePtr>& future) {
    // The check below is an EXPECT because gtest's ASSERT macros need a function returning void;
    // the empty message then stands in, so callers can dereference the result even after a
    // failure.
    loop.runUntilIdle();
    EXPECT_TRUE(future.isCompleted());
    return future.isCompleted() ? future.value() : NativeMessage::empty();
  }

  ui::VirtualEventLoop loop;
  // Declared before the host and the channel, which are built from its two ends; members are
  // destroyed in reverse order, so both are gone before the messengers.
  ui::MessengerPair messengers;
  FakeHost host{messengers.host()};
  WindowChannel channel{messengers.application()};
  LogCapture log;
};

TEST_F(ChannelTest, SendGivesTheDirectReplyAndKeepsAGivenId) {
  host.reply("/File.IsWritableFile", json{{"writable", true}});
  auto reply = settle(channel.send(json{{"_name", "/File.IsWritableFile"}, {"url", "/a.pdf"}}));
  EXPECT_EQ((*reply)["writable"], true);
  settle(channel.send(json{{"_name", "/File.IsWritableFile"}, {"_id", 7}}));
  // A null _id counts as none given. The explicit 7 before it did not move the counter, so this
  // request gets 2.
  settle(channel.send(json{{"_name", "/File.IsWritableFile"}, {"_id", nullptr}}));
  ASSERT_EQ(host.received().size(), 3u);
  EXPECT_EQ(host.received()[0]["_id"], 1);
  EXPECT_EQ(host.received()[1]["_id"], 7);
  EXPECT_EQ(host.received()[2]["_id"], 2);
}

TEST_F(ChannelTest, SendWithoutANameFailsWithATypeError) {
  auto reply = channel.send(json{{"url", "/a.pdf"}});
  // The failure is there before the loop has run. A _name that is not a string, as in the post()
  // below, is refused like a missing one.
  ASSERT_TRUE(reply.hasError());
  EXPECT_THROW(std::rethrow_exception(reply.error()), TypeError);
  EXPECT_THROW(std::rethrow_exception(channel.post(json{{"_name", 3}}).error()), TypeError);
}

TEST_F(ChannelTest, AnUnreadableDirectReplyIsNoAnswerAndReported) {
  auto bytes = [](std::string_view text) { return ui::MessageBytes(text.begin(), text.end()); };
  struct Case {
    const char* what;
    ui::MessageBytes reply;
    bool answered;
  };
  // A reply must be a JSON object: [1] parses but is refused. In the first row 0xC3 opens a
  // two-byte sequence that 0x28 cannot continue. An object without keys is still an answer,
  // distinct from the empty message.
  const std::vector<Case> cases = {
      {"malformed UTF-8", ui::MessageBytes{'{', '"', 0xC3, 0x28, '"', '}'}, false},
      {"a list", bytes("[1]"), false},
      {"a page", bytes("<html>"), false},
      {"nested too deeply", bytes("{\"a\":" + std::string(20000, '[') + std::string(20000, ']') + "}"), false},
      {"no keys", bytes("{}"), true},
  };
  for (const Case& c : cases) {
    // Reports pile up over the rows, so each row compares the count with the one taken just before
    // it.
    const std::size_t reports = log.reports().size();
    host.replyBytes("/Clipboard.Read", c.reply);
    auto reply = settle(channel.send(json{{"_name", "/Clipboard.Read"}}));
    EXPECT_EQ(reply->success(), c.answered) << c.what;
    EXPECT_EQ(reply->isEmpty(), !c.answered) << c.what;
    EXPECT_EQ(log.reports().size() - reports, c.answered ? 0u : 1u) << c.what;
  }
}

TEST_F(ChannelTest, AMessageNestedTooDeeplyIsReportedAndGoesNoFurther) {
  int heard = 0;
  channel.addListener([&](const NativeMessagePtr&) { ++heard; });
  const std::string deep = std::string(20000, '[') + std::string(20000, ']');
  const std::string text = R"({"_name": "/Event", "password": "s3cret", "list": )" + deep + "}";
  host.sendBytes(ui::MessageBytes(text.begin(), text.end()));
  loop.runUntilIdle();
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(log.reports().empty());
  // Each captured line is searched, since a report about the refused message could quote its text,
  // password included.
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(ChannelTest, ANumberJsonCannotHoldFailsTheSendAndReachesNoOne) {
  // A plain dump() would write NaN as null and give the host a message that looks valid, so the
  // send has to fail instead.
  auto sent = channel.send(json{{"_name", "viewport"}, {"zoom", std::numeric_limits<double>::quiet_NaN()}});
  loop.runUntilIdle();
  ASSERT_TRUE(sent.hasError());
  EXPECT_THROW(std::rethrow_exception(sent.error()), json::exception);
  EXPECT_TRUE(host.received().empty());
}

TEST_F(ChannelTest, IdsWrapAfterTheLargest) {
  EXPECT_EQ(Channel::followingMessageId(1), 2);
  // The largest id is 2147483646, one below the signed 32-bit maximum, and 1 follows it. The wrap
  // thus yields neither 0 nor a negative number, which matters because a _to of -1 addresses every
  // waiting request of a name.
  EXPECT_EQ(Channel::followingMessageId(2147483645), 2147483646);
  EXPECT_EQ(Channel::followingMessageId(2147483646), 1);
}

TEST_F(ChannelTest, PostReplacesTheIdAddsTheAddressAndWaitsForTheLateReply) {
  host.replyLater("/Thumb.Load", json{{"seconds", 0.5}});
  // Unlike send(), post() does not keep the given 99 but puts its own id there, the one a late
  // reply is matched by.
  auto reply = settle(channel.post(json{{"_name", "/Thumb.Load"}, {"_id", 99}}, {.handler = "OUTLINE"}));
  EXPECT_EQ((*reply)["seconds"], 0.5);
  ASSERT_EQ(host.received().size(), 1u);
  EXPECT_EQ(host.received()[0]["_id"], 1);
  EXPECT_EQ(host.received()[0]["_handler"], "OUTLINE");
  EXPECT_FALSE(host.received()[0].contains("_activeType"));
}

TEST_F(ChannelTest, ARequestNamingAnElementKindIsAddressedToItsDomain) {
  struct Case {
    PostOptions options;
    const char* handler;
    const char* activeType;
  };
  // The last row gives both a handler and an element: the element's domain, ANNOTATION, wins over
  // OUTLINE.
  const std::vector<Case> cases = {
      {{.element = ElementTag{"Image", "CONTENT"}}, "CONTENT", "Image"},
      {{.element = ElementTag{"Highlight", "ANNOTATION"}}, "ANNOTATION", "Highlight"},
      {{.handler = "OUTLINE", .element = ElementTag{"Ink", "ANNOTATION"}}, "ANNOTATION", "Ink"},
  };
  for (const Case& c : cases) {
    host.clearReceived();
    host.replyLater("/Insert");
    settle(channel.post(json{{"_name", "/Insert"}}, c.options));
    ASSERT_EQ(host.received().size(), 1u);
    EXPECT_EQ(host.received()[0]["_handler"], c.handler);
    EXPECT_EQ(host.received()[0]["_activeType"], c.activeType);
  }
}

TEST_F(ChannelTest, LateRepliesArriveAfterMessagesSentBeforeThem) {
  std::vector<std::string> order;
  auto id = channel.addListener([&](const NativeMessagePtr& m) { order.push_back(m->name()); });
  auto reply = channel.post(json{{"_name", "/Print"}});
  loop.runUntilIdle();
  // The event is queued before the reply and must be heard before the reply's callback runs. The
  // reply itself is not passed to the listener, or its name would show up in the order too.
  host.send(json{{"_name", "/Window.OnResized"}, {"maximized", true}});
  host.sendLateReply("/Print", 1);
  reply.onComplete([&] { order.push_back("reply"); });
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"/Window.OnResized", "reply"}));
  channel.removeListener(id);
}

TEST_F(ChannelTest, ARepliesMatchByIdWhateverTheirName) {
  auto first = channel.post(json{{"_name", "/Update"}});
  auto second = channel.post(json{{"_name", "/Update"}});
  auto other = channel.post(json{{"_name", "/Style.Load"}});
  loop.runUntilIdle();
  // The three requests have the ids 1, 2 and 3, so this completes the /Style.Load request although
  // the name after "RE:" matches none of them.
  host.send(json{{"_name", "RE:/Anything"}, {"_to", 3}});
  // A failure reply with the request's own id answers that request alone.
  host.sendLateReply("/Update", 2, json{{"_success", false}, {"_error", "locked"}});
  loop.runUntilIdle();
  EXPECT_FALSE(first.isCompleted());
  ASSERT_TRUE(second.isCompleted() && other.isCompleted());
  EXPECT_EQ(second.value()->map()["_error"], "locked");
  EXPECT_EQ(other.value()->map()["_name"], "RE:/Anything");
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_TRUE(log.reports()[0].text.starts_with("********* FAILED *********\n")) << log.reports()[0].text;
}

TEST_F(ChannelTest, ANegativeToAnswersEveryWaitingRequestOfItsName) {
  auto first = channel.post(json{{"_name", "/Update"}});
  auto second = channel.post(json{{"_name", "/Update"}}, {.reportFailure = false});
  auto other = channel.post(json{{"_name", "/Insert"}});
  loop.runUntilIdle();
  // A negative _to still goes by name: nobody waits for "/Nothing", so all three requests stay
  // pending.
  host.sendLateReply("/Nothing", -1, json{{"_success", false}});
  loop.runUntilIdle();
  EXPECT_FALSE(first.isCompleted() || second.isCompleted() || other.isCompleted());

  host.sendLateReply("/Update", -1, json{{"_success", false}, {"_error", "no id"}});
  loop.runUntilIdle();
  ASSERT_TRUE(first.isCompleted() && second.isCompleted());
  // This compares pointers: both requests complete with the same message object.
  EXPECT_EQ(first.value(), second.value());
  EXPECT_FALSE(other.isCompleted());
  EXPECT_EQ(log.reports().size(), 1u);  // the second asked not to be reported
}

TEST_F(ChannelTest, ALateReplyWithoutAnIntegerToIsLoggedAndDropped) {
  auto waiting = channel.post(json{{"_name", "/Update"}});
  loop.runUntilIdle();
  // Here _to is a string, which does not count as an id. The pad is filled until the whole dump is
  // 1100 bytes, so a log line cut after 1024 bytes has to report 76 more.
  json reply{{"_name", "RE:/Update"}, {"_to", "1"}, {"pad", ""}};
  reply["pad"] = std::string(1100 - reply.dump().size(), 'x');
  host.send(reply);
  loop.runUntilIdle();
  EXPECT_FALSE(waiting.isCompleted());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(" ... ( more 76 bytes )"), std::string::npos) << log.lines()[0];
  // The dropped reply did not use up the request; one with the integer id still completes it.
  host.sendLateReply("/Update", 1);
  EXPECT_TRUE(settle(waiting)->success());
}

TEST_F(ChannelTest, AClosedChannelDropsRequestsAndReleasesWaitingOnes) {
  auto waiting = channel.post(json{{"_name", "/Slow"}});
  auto closed = channel.close();
  loop.runUntilIdle();
  ASSERT_TRUE(closed.isCompleted());
  // A released request completes with the shared empty message, compared by pointer, and not with
  // an error, so callers waiting on a future are not left hanging.
  EXPECT_EQ(waiting.value(), NativeMessage::empty());
  EXPECT_TRUE(log.reports().empty());  // being released is not a failure reply
  ASSERT_EQ(host.receivedNamed("/Close").size(), 1u);

  auto dropped = channel.send(json{{"_name", "/Config.Update"}, {"password", "secret"}});
  // A send on a closed channel completes at once, without a turn of the loop, and the warning it
  // logs masks the password.
  ASSERT_TRUE(dropped.isCompleted());
  EXPECT_EQ(dropped.value(), NativeMessage::empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0],
            "[WindowChannel][WARN] \x1b[37;45mChannel[[window]] is closed! DROP: "
            "{_name: /Config.Update, password: ********}\x1b[0m");
  EXPECT_EQ(channel.post(json{{"_name", "/Update"}}).value(), NativeMessage::empty());

  auto closedAgain = channel.close();
  loop.runUntilIdle();
  EXPECT_TRUE(closedAgain.isCompleted());
  // Closing again still sends "/Close", hence two of them, while requests made after the first
  // close never reach the host.
  EXPECT_EQ(host.receivedNamed("/Close").size(), 2u);
  EXPECT_EQ(host.receivedNamed("/Config.Update").size(), 0u);
}

TEST_F(ChannelTest, ListenersGetEveryOtherMessageInOrder) {
  std::vector<std::string> calls;
  // Declared ahead of the listener so that the lambda can capture it by reference; it holds the
  // real id by the time a message arrives.
  ui::ListenerId second{};
  auto first = channel.addListener([&](const NativeMessagePtr& m) {
    calls.push_back("first " + m->name());
    channel.addListener([&](const NativeMessagePtr& m) { calls.push_back("added " + m->name()); });
  });
  second = channel.addListener([&](const NativeMessagePtr& m) {
    calls.push_back("second " + m->name());
    channel.removeListener(second);
  });
  channel.addListener([&](const NativeMessagePtr& m) { calls.push_back("third " + m->name()); });
  // During this delivery the first listener adds another and the second removes itself. The added
  // one must not hear "/A", and the removal must not make the third miss it. With the first
  // removed afterwards, "/B" reaches the third and then the added one.
  host.send(json{{"_name", "/A"}});
  loop.runUntilIdle();
  channel.removeListener(first);
  host.send(json{{"_name", "/B"}});
  // Nobody waits for this reply, yet it is not handed to the listeners as an ordinary message.
  host.sendLateReply("/C", 1);
  host.send(json{{"nameless", true}});
  loop.runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"first /A", "second /A", "third /A", "third /B", "added /B"}));
  EXPECT_EQ(log.reports().size(), 1u);  // the nameless message
}

TEST_F(ChannelTest, RemembersWhenEachNameWasLastSent) {
  EXPECT_EQ(channel.getSendTime("/DidChangeView"), std::nullopt);
  loop.advance(std::chrono::milliseconds(250));
  settle(channel.send(json{{"_name", "/DidChangeView"}}));
  // The send time is read from the loop's virtual clock, so after an advance of 250 ms it is
  // exactly that.
  EXPECT_EQ(channel.getSendTime("/DidChangeView"), ui::Duration(std::chrono::milliseconds(250)));
}

TEST_F(ChannelTest, RequestsWaitingWhenTheMessagingEndsCompleteWithTheEmptyMessage) {
  auto waiting = channel.post(json{{"_name", "/Slow"}});
  loop.runUntilIdle();
  ASSERT_FALSE(waiting.isCompleted());
  // The end of the messaging closes the channel without a call to close(): its request is
  // released, and its handler is taken off the messenger.
  messengers.end();
  EXPECT_EQ(settle(waiting), NativeMessage::empty());
  EXPECT_TRUE(log.reports().empty());  // being released is not a failure reply
  EXPECT_TRUE(channel.isClosed());
  EXPECT_FALSE(messengers.application().hasMessageHandler("//window"));
}

TEST_F(ChannelTest, ADestroyedChannelReleasesItsWaitingRequests) {
  auto channel2 = std::make_unique<Channel>(messengers.application(), "//conn#5", "doc/5");
  auto waiting = channel2->post(json{{"_name", "/Load"}});
  loop.runUntilIdle();
  // The future outlives the channel that made it, so the destructor has to release it; otherwise
  // its holder would wait for ever.
  channel2.reset();
  EXPECT_EQ(settle(waiting), NativeMessage::empty());
}

}  // namespace
}  // namespace folivra
