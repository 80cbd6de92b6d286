/*
 * Checks the two connected ends of a messenger pair, host and application, on a virtual event
 * loop. A message sent from one end reaches the handler registered under the same channel name on
 * the other, and the answer travels back the same way. Neither step happens inside the call that
 * causes it, so the tests run the loop before they look at results. The last test awaits a reply,
 * a timer and a stream event in one coroutine.
 */
#include "ui/services/binary_messenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/foundation/stream.h"
#include "ui/foundation/timer.h"
#include "ui/foundation/virtual_event_loop.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

MessageBytes bytes(std::string_view text) { return MessageBytes(text.begin(), text.end()); }
std::string text(const MessageBytes& data) { return std::string(data.begin(), data.end()); }

class BinaryMessengerTest : public ::testing::Test {
 protected:
  // The order of the members matters: the loop exists before the messengers and outlives them, and
  // host and app are references into the pair above them.
  VirtualEventLoop loop;
  MessengerPair messengers;
  BinaryMessenger& host = messengers.host();
  BinaryMessenger& app = messengers.application();
};

TEST_F(BinaryMessengerTest, EndRunsTheEndListenersOfBothEndsOnce) {
  std::vector<std::string> ran;
  // Captured by reference and filled in only after the capturing listener is registered. That
  // listener reads it when the end comes, by which time it names the listener to drop.
  ListenerId removed{};
  host.addEndListener([&] { ran.push_back("host"); });
  app.addEndListener([&] {
    ran.push_back("app");
    app.removeEndListener(removed);
  });
  removed = app.addEndListener([&] { ran.push_back("removed by the one before"); });
  app.removeEndListener(app.addEndListener([&] { ran.push_back("removed"); }));
  messengers.end();
  // The ends are already closed, so this adds no second "host" or "app".
  messengers.end();
  EXPECT_EQ(ran, (std::vector<std::string>{"host", "app"}));
}

TEST_F(BinaryMessengerTest, DeliversMessagesAndRepliesOnLaterTurns) {
  std::vector<std::string> order;
  host.setMessageHandler("//window", [&](MessageBytes message, BinaryReply reply) {
    order.push_back("host got " + text(message));
    reply(bytes("pong"));
    order.push_back("host handler returns");
  });
  app.send("//window", bytes("ping"), [&](MessageBytes reply) { order.push_back("app got " + text(reply)); });
  order.push_back("sent");
  loop.runUntilIdle();
  // "sent" comes first because send() does not call the handler in place. The handler replies
  // before it returns, yet the reply arrives after "host handler returns".
  EXPECT_EQ(order,
            (std::vector<std::string>{"sent", "host got ping", "host handler returns", "app got pong"}));
}

TEST_F(BinaryMessengerTest, AHandlerMayReplyAfterItReturned) {
  BinaryReply later;
  // Moving the reply out keeps the request open, so the future stays pending until the timer below
  // answers it.
  app.setMessageHandler("//window", [&](MessageBytes, BinaryReply reply) { later = std::move(reply); });
  Future<MessageBytes> answer = host.send("//window", bytes("open panel"));
  loop.runUntilIdle();
  EXPECT_FALSE(answer.isCompleted());
  Timer userDone(milliseconds(500), [&] {
    later(bytes("chosen"));
    // Only the first call counts; the future keeps "chosen".
    later(bytes("ignored second reply"));
    EXPECT_FALSE(answer.isCompleted());  // not inside the replying call
  });
  loop.advance(milliseconds(500));
  EXPECT_EQ(text(answer.value()), "chosen");
}

TEST_F(BinaryMessengerTest, MissingSilentOrFailingHandlersGiveEmptyReplies) {
  std::vector<std::string> reports;
  // The reporter writes to a local vector, so the previous one has to be put back before this test
  // returns.
  ErrorReporter previous = setErrorReporter(
      [&](std::exception_ptr error, std::string_view) { reports.push_back(describeError(error)); });
  // This handler drops its reply without calling it, and the sender still gets an empty answer
  // instead of waiting forever.
  host.setMessageHandler("silent", [](MessageBytes, BinaryReply) {});
  host.setMessageHandler("failing",
                         [](MessageBytes, BinaryReply) { throw std::runtime_error("bad message"); });
  host.setMessageHandler("removed", [](MessageBytes, BinaryReply reply) { reply(bytes("x")); });
  host.setMessageHandler("removed", nullptr);
  EXPECT_FALSE(host.hasMessageHandler("removed"));
  // The application's handlers are another namespace: they do not answer.
  app.setMessageHandler("nobody", [](MessageBytes, BinaryReply reply) { reply(bytes("wrong side")); });

  std::vector<Future<MessageBytes>> replies;
  for (const char* channel : {"nobody", "silent", "failing", "removed"})
    replies.push_back(app.send(channel, bytes("?")));
  loop.runUntilIdle();
  setErrorReporter(std::move(previous));
  for (const auto& reply : replies) EXPECT_TRUE(reply.value().empty());
  // Only the exception is reported; a missing or silent handler is no error.
  EXPECT_EQ(reports, std::vector<std::string>{"bad message"});
}

TEST_F(BinaryMessengerTest, MessagesReachTheHandlerSetWhenDelivered) {
  std::vector<std::string> seen;
  // No handler exists yet. The channel is looked up on delivery, so the one set below receives
  // this message too.
  app.send("//conn#1", bytes("first"), nullptr);
  host.setMessageHandler("//conn#1",
                         [&](MessageBytes message, BinaryReply) { seen.push_back(text(message)); });
  app.send("//conn#1", bytes("second"), nullptr);
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

// The style application code is written in: one coroutine awaiting a
// channel reply, a timer and a stream event in turn.
Future<std::string> openDocument(BinaryMessenger& messenger, Stream<std::string> events) {
  MessageBytes reply = co_await messenger.send("//window", bytes("/Window.Open"));
  co_await delay(milliseconds(100));
  std::optional<std::string> event = co_await events.next();
  co_return text(reply) + ", then " + event.value_or("nothing");
}

TEST_F(BinaryMessengerTest, CoroutineAwaitsAReplyATimerAndAStreamEventInSequence) {
  host.setMessageHandler("//window", [](MessageBytes, BinaryReply reply) { reply(bytes("opened")); });
  StreamController<std::string> events;
  Future<std::string> result = openDocument(app, events.stream());

  loop.runUntilIdle();  // the reply arrived; the coroutine now waits for the timer
  // The coroutine is still in its delay and has not called next(), so this event is lost to it.
  events.add("too early");
  loop.advance(milliseconds(99));
  EXPECT_FALSE(result.isCompleted());
  loop.advance(milliseconds(1));  // the timer fired; now it waits for an event
  EXPECT_FALSE(result.isCompleted());
  events.add("loaded");
  // Adding an event does not resume the coroutine in place; that takes another turn of the loop.
  EXPECT_FALSE(result.isCompleted());
  loop.runUntilIdle();
  EXPECT_EQ(result.value(), "opened, then loaded");
}

}  // namespace
}  // namespace ui
