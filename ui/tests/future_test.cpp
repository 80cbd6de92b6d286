/*
 * Drives completers, futures and coroutines on a virtual event loop, where a delay elapses when a
 * test advances the clock, not in real time. Most tests set up pending work, complete or drop its
 * source, run the loop and then read the result. The loop step matters: completing a future does
 * not resume its waiters, so a check made before the loop runs sees them still pending. Two small
 * coroutines supply the waiting, one passing a value or an error on, the other failing late.
 */
#include "ui/foundation/future.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/foundation/timer.h"
#include "ui/foundation/virtual_event_loop.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

class FutureTest : public ::testing::Test {
 protected:
  // Outlives the locals of a test body, so their completers and futures go while the loop still
  // exists.
  VirtualEventLoop loop;
};

// Catches nothing, so an error in the input leaves through co_await and ends up in the returned
// future.
Future<int> twiceAfter(Future<int> input) {
  int value = co_await input;
  co_return value * 2;
}

// Throws only after the wait, so the caller gets a pending future first and the failure through it
// later.
Future<void> failAfter(Duration duration) {
  co_await delay(duration);
  throw std::runtime_error("late failure");
}

TEST_F(FutureTest, ContinuationsNeverRunInsideTheCompletersCall) {
  Completer<int> completer;
  std::vector<std::string> order;
  completer.future().onComplete([&] { order.push_back("first waiter"); });
  completer.future().onComplete([&] { order.push_back("second waiter"); });
  completer.complete(7);
  order.push_back("after complete");
  // Registering on a completed future does not call back at once either.
  completer.future().onComplete([&] { order.push_back("late waiter"); });
  order.push_back("after late registration");
  // One run delivers all three callbacks, in the order they were registered.
  loop.runMicrotasks();
  EXPECT_EQ(order, (std::vector<std::string>{"after complete", "after late registration", "first waiter",
                                             "second waiter", "late waiter"}));
  EXPECT_EQ(completer.future().value(), 7);
}

TEST_F(FutureTest, SeveralCoroutinesAwaitOneFuture) {
  Completer<int> completer;
  Future<int> a = twiceAfter(completer.future());
  Future<int> b = twiceAfter(completer.future());
  loop.runUntilIdle();
  EXPECT_FALSE(a.isCompleted());
  completer.complete(21);
  // The waiters are only due by now; they resume in the loop run below.
  EXPECT_FALSE(a.isCompleted());
  loop.runUntilIdle();
  EXPECT_EQ(a.value(), 42);
  EXPECT_EQ(b.value(), 42);
}

TEST_F(FutureTest, ErrorsTravelInsideTheFuture) {
  Completer<int> completer;
  Future<int> result = twiceAfter(completer.future());
  completer.completeError(std::make_exception_ptr(std::runtime_error("no value")));
  loop.runUntilIdle();
  ASSERT_TRUE(result.hasError());
  EXPECT_EQ(describeError(result.error()), "no value");
  // Reading the value of a failed future rethrows its error.
  EXPECT_THROW(result.value(), std::runtime_error);

  Future<void> failing = failAfter(milliseconds(10));
  // Reaching the exact deadline is enough, and advancing also resumes the coroutine that then
  // throws.
  loop.advance(milliseconds(10));
  EXPECT_EQ(describeError(failing.error()), "late failure");
}

TEST_F(FutureTest, CompletingTwiceIsAnError) {
  Completer<void> completer;
  completer.complete();
  EXPECT_THROW(completer.complete(), std::logic_error);
  EXPECT_THROW(completer.completeError(std::make_exception_ptr(std::runtime_error("x"))), std::logic_error);
}

TEST_F(FutureTest, DroppedCompleterBreaksItsFutureSoWaitersEnd) {
  Future<int> result;
  {
    Completer<int> completer;
    // The result is declared outside the block so that it outlives the completer it depends on.
    result = twiceAfter(completer.future());
  }
  loop.runUntilIdle();
  // Has to stop the test on failure: rethrowing a null exception pointer is undefined.
  ASSERT_TRUE(result.hasError());
  EXPECT_THROW(std::rethrow_exception(result.error()), BrokenPromise);
}

TEST_F(FutureTest, ThenMapsValuesAndFutures) {
  Completer<int> completer;
  Future<std::string> text = completer.future().then([](int v) { return std::to_string(v); });
  // A callback that returns a future is flattened: 5 goes through the inner coroutine and arrives
  // as 10, not as a nested future.
  Future<int> chained = completer.future().then([](int v) { return twiceAfter(Future<int>::fromValue(v)); });
  bool voidRan = false;
  Future<void> done = Future<void>::fromValue().then([&] { voidRan = true; });
  completer.complete(5);
  loop.runUntilIdle();
  EXPECT_EQ(text.value(), "5");
  EXPECT_EQ(chained.value(), 10);
  EXPECT_TRUE(voidRan);
  EXPECT_TRUE(done.isCompleted());
}

TEST_F(FutureTest, WaitAllKeepsOrderAndReportsTheFirstFailure) {
  Completer<int> first, second;
  Future<std::vector<int>> all = waitAll(std::vector{first.future(), second.future()});
  // Completed in reverse, yet the values come out in the order of the inputs.
  second.complete(2);
  loop.runUntilIdle();
  EXPECT_FALSE(all.isCompleted());
  first.complete(1);
  loop.runUntilIdle();
  EXPECT_EQ(all.value(), (std::vector<int>{1, 2}));

  Future<void> failing =
      waitAll(std::vector<Future<void>>{delay(milliseconds(5)), failAfter(milliseconds(1))});
  // Long enough for both inputs to end: the failure at 1 ms and the plain delay at 5 ms.
  loop.advance(milliseconds(5));
  EXPECT_EQ(describeError(failing.error()), "late failure");
}

TEST_F(FutureTest, UnawaitedFailuresAreReported) {
  std::vector<std::string> reports;
  ErrorReporter previous = setErrorReporter([&](std::exception_ptr error, std::string_view context) {
    reports.push_back(std::string(context) + ": " + describeError(error));
  });
  unawaited(failAfter(milliseconds(1)), "saving");
  unawaited(delay(milliseconds(1)), "fine");
  loop.advance(milliseconds(1));
  // Put back before the test ends, since the installed reporter refers to the local list.
  setErrorReporter(std::move(previous));
  EXPECT_EQ(reports, std::vector<std::string>{"saving: late failure"});
}

TEST_F(FutureTest, DelayCompletesAfterItsDuration) {
  Future<void> done = delay(milliseconds(100));
  loop.advance(milliseconds(99));
  EXPECT_FALSE(done.isCompleted());
  // 99 + 1 ms meets the 100 ms deadline exactly.
  loop.advance(milliseconds(1));
  EXPECT_TRUE(done.isCompleted());
}

TEST(FutureTeardown, LoopDestructionEndsCoroutinesThatStillWait) {
  Future<int> orphan;
  {
    // A local loop instead of the fixture's, so that it can be destroyed before the checks. The
    // completer, declared after it, goes first.
    VirtualEventLoop loop;
    Completer<int> never;
    orphan = twiceAfter(never.future());
    Future<void> sleeping = delay(std::chrono::hours(1));
  }
  // Nothing leaks (checked by the sanitizers) and the waiter saw the break.
  EXPECT_TRUE(orphan.hasError());
}

}  // namespace
}  // namespace ui
