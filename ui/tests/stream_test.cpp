/*
 * Checks how a StreamController<int> passes events to its listeners and to futures made with
 * next(), using a virtual event loop. Adding an event does not call a listener at once; delivery
 * happens when the loop runs, so the tests set up and add first, call runUntilIdle(), and then
 * look at what arrived.
 */
#include "ui/foundation/stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/foundation/virtual_event_loop.h"

namespace ui {
namespace {

class StreamTest : public ::testing::Test {
 protected:
  // Declared before the controller, so it is destroyed after it.
  VirtualEventLoop loop;
  StreamController<int> controller;
};

TEST_F(StreamTest, DeliversToEveryListenerInOrderAfterTheAddingTaskReturned) {
  std::vector<std::string> seen;
  StreamSubscription a = controller.stream().listen([&](int v) { seen.push_back("a" + std::to_string(v)); });
  StreamSubscription b = controller.stream().listen([&](int v) { seen.push_back("b" + std::to_string(v)); });
  // Adding from inside a task shows that delivery waits for the task to return: "added" comes
  // before "a1", and both listeners get 1 before either gets 2.
  loop.post([&] {
    controller.add(1);
    controller.add(2);
    seen.push_back("added");
  });
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"added", "a1", "b1", "a2", "b2"}));
}

TEST_F(StreamTest, ListenersOnlySeeEventsAddedWhileSubscribed) {
  std::vector<int> seen;
  controller.add(1);  // nobody listens yet
  StreamSubscription subscription = controller.stream().listen([&](int v) { seen.push_back(v); });
  controller.add(2);
  subscription.cancel();  // before delivery: the pending event is not delivered
  controller.add(3);
  loop.runUntilIdle();
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(subscription.isActive());
  EXPECT_FALSE(controller.hasListener());
}

TEST_F(StreamTest, DroppingTheSubscriptionCancelsIt) {
  int calls = 0;
  {
    StreamSubscription subscription = controller.stream().listen([&](int) { ++calls; });
  }
  controller.add(1);
  loop.runUntilIdle();
  EXPECT_EQ(calls, 0);
}

TEST_F(StreamTest, CloseEndsListenersAfterEarlierEventsAndCompletesWaiters) {
  std::vector<std::string> seen;
  StreamSubscription subscription = controller.stream().listen(
      [&](int v) { seen.push_back(std::to_string(v)); }, [&] { seen.push_back("done"); });
  // Taken before add(7), so it completes with 7, while afterClose below is asked for after close()
  // and completes empty instead of waiting.
  Future<std::optional<int>> next = controller.stream().next();
  Stream<int> stream = controller.stream();
  controller.add(7);
  controller.close();
  controller.add(8);  // dropped
  Future<std::optional<int>> afterClose = stream.next();
  loop.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"7", "done"}));
  EXPECT_EQ(next.value(), 7);
  EXPECT_EQ(afterClose.value(), std::nullopt);
  EXPECT_FALSE(subscription.isActive());
}

TEST_F(StreamTest, NextTakesOnlyTheFollowingEvent) {
  Future<std::optional<int>> first = controller.stream().next();
  controller.add(1);
  controller.add(2);
  loop.runUntilIdle();
  EXPECT_EQ(first.value(), 1);
  // The future gave up its listener after 1, so 2 reached nobody.
  EXPECT_FALSE(controller.hasListener());
}

TEST(StreamTeardown, DestroyingTheControllerReleasesWaiters) {
  VirtualEventLoop loop;
  // Lives outside the inner block so that it can be read after the controller is gone.
  Future<std::optional<int>> next;
  {
    StreamController<int> controller;
    next = controller.stream().next();
  }
  loop.runUntilIdle();
  EXPECT_EQ(next.value(), std::nullopt);
}

}  // namespace
}  // namespace ui
