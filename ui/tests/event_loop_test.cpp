/*
 * Pins down the order in which the event loops run tasks, microtasks and timers, and what
 * quitting, cancelling and posting from other threads do. The virtual loop has a clock that moves
 * only when a test advances or runs it, so its timer tests can expect exact times without
 * sleeping. The Qt loop runs in real time, so its tests check order and threads instead, and end
 * by quitting.
 */
#include "ui/foundation/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ui/foundation/error_reporter.h"
#include "ui/foundation/qt_event_loop.h"
#include "ui/foundation/timer.h"
#include "ui/foundation/virtual_event_loop.h"

namespace ui {
namespace {

using std::chrono::milliseconds;

TEST(VirtualEventLoop, RunsMicrotasksBeforeTheNextMacrotask) {
  VirtualEventLoop loop;
  std::vector<std::string> order;
  loop.post([&] {
    order.push_back("task 1");
    loop.scheduleMicrotask([&] {
      order.push_back("micro 1");
      loop.scheduleMicrotask([&] { order.push_back("micro 2"); });
    });
  });
  loop.post([&] { order.push_back("task 2"); });
  // Queued last but run first: microtasks are emptied before the first task too, and "micro 2",
  // queued by a microtask, still runs before "task 2".
  loop.scheduleMicrotask([&] { order.push_back("micro 0"); });
  loop.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"micro 0", "task 1", "micro 1", "micro 2", "task 2"}));
}

TEST(VirtualEventLoop, FiresTimersInTimeOrderWithTheClockAtEachDueTime) {
  VirtualEventLoop loop;
  std::vector<std::pair<int, long>> fired;  // which, at what time (ms)
  auto record = [&](int which) {
    // The clock counts microseconds, so dividing by 1000 gives milliseconds.
    return [&, which] { fired.emplace_back(which, static_cast<long>(loop.now().count() / 1000)); };
  };
  Timer late(milliseconds(300), record(3));
  Timer early(milliseconds(100), record(1));
  loop.post(record(2), milliseconds(200));
  // Due together with the early timer but created after it, so it fires second: equal due times
  // keep their order of creation.
  Timer sameTimeAsEarly(milliseconds(100), record(4));

  loop.advance(milliseconds(99));
  EXPECT_TRUE(fired.empty());
  loop.advance(milliseconds(1000));
  EXPECT_EQ(fired, (std::vector<std::pair<int, long>>{{1, 100}, {4, 100}, {2, 200}, {3, 300}}));
  // The clock ends at the full 99 + 1000 ms, not at the last timer's 300 ms.
  EXPECT_EQ(loop.now(), milliseconds(1099));
  EXPECT_FALSE(early.isActive());
}

TEST(VirtualEventLoop, PeriodicTimerKeepsItsPeriodUntilCancelled) {
  VirtualEventLoop loop;
  std::vector<long> ticks;
  // Declared before it is assigned, so that the callback can capture it and cancel it from within
  // its own third tick.
  Timer timer;
  timer = Timer::periodic(milliseconds(100), [&] {
    ticks.push_back(static_cast<long>(loop.now().count() / 1000));
    if (ticks.size() == 3) timer.cancel();
  });
  loop.advance(milliseconds(250));
  EXPECT_EQ(ticks, (std::vector<long>{100, 200}));
  EXPECT_EQ(timer.tick(), 2);
  loop.advance(milliseconds(1000));
  EXPECT_EQ(ticks, (std::vector<long>{100, 200, 300}));
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(loop.pendingTaskCount(), 0u);
}

TEST(VirtualEventLoop, DroppingOrReplacingATimerCancelsIt) {
  VirtualEventLoop loop;
  int fired = 0;
  {
    Timer dropped(milliseconds(10), [&] { ++fired; });
  }
  Timer replaced(milliseconds(10), [&] { fired += 10; });
  // Assigning cancels the timer held before, so only this callback adds to the count; a leftover
  // would make it 101 or 110.
  replaced = Timer(milliseconds(20), [&] { fired += 100; });
  loop.advance(milliseconds(50));
  EXPECT_EQ(fired, 100);
}

TEST(VirtualEventLoop, AThrowingTaskIsReportedAndTheLoopGoesOn) {
  VirtualEventLoop loop;
  std::vector<std::string> reports;
  ErrorReporter previous = setErrorReporter(
      [&](std::exception_ptr error, std::string_view) { reports.push_back(describeError(error)); });
  bool after = false;
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([&] { after = true; });
  loop.runUntilIdle();
  // The reporter refers to the local list and is not tied to this loop, so the previous one goes
  // back before the test ends.
  setErrorReporter(std::move(previous));
  EXPECT_EQ(reports, std::vector<std::string>{"boom"});
  EXPECT_TRUE(after);
}

TEST(VirtualEventLoop, PostsFromOtherThreadsRunOnTheLoopThread) {
  VirtualEventLoop loop;
  std::vector<std::thread::id> ranOn;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      EXPECT_FALSE(loop.isLoopThread());
      // The list needs no lock, because the worker threads only post and the tasks that write to
      // it all run on the loop's thread: 4 × 50 = 200 entries.
      for (int j = 0; j < 50; ++j) loop.post([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
  }
  for (auto& thread : threads) thread.join();
  loop.runUntilIdle();
  ASSERT_EQ(ranOn.size(), 200u);
  for (auto id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

// A test waits for what another thread posts, the clock standing still: a
// timer due later does not end the wait, a post does.
TEST(VirtualEventLoop, WaitsForATaskThatAnotherThreadPosts) {
  VirtualEventLoop loop;
  Timer later(milliseconds(100), [] {});
  // A deadline of now makes this a plain check: the timer due in 100 ms does not count as due.
  EXPECT_FALSE(loop.waitForDueTask(std::chrono::steady_clock::now()));
  bool ran = false;
  std::thread poster([&] { loop.post([&] { ran = true; }); });
  EXPECT_TRUE(loop.waitForDueTask(std::chrono::steady_clock::now() + std::chrono::seconds(60)));
  poster.join();
  loop.runUntilIdle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(loop.now(), Duration::zero());
}

TEST(VirtualEventLoop, RunEndsOnQuitOrWhenNothingIsLeft) {
  VirtualEventLoop loop;
  int ticks = 0;
  Timer timer = Timer::periodic(milliseconds(10), [&] {
    if (++ticks == 5) loop.quit();
  });
  loop.run();
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(loop.now(), milliseconds(50));
  timer.cancel();
  // The periodic timer is cancelled first, since it would keep the loop from running dry. The
  // clock then jumps from 50 to 550 ms.
  loop.post([] {}, milliseconds(500));
  loop.run();
  EXPECT_EQ(loop.now(), milliseconds(550));
}

TEST(VirtualEventLoop, InstallsItselfAsTheCurrentLoop) {
  VirtualEventLoop outer;
  EXPECT_EQ(&EventLoop::current(), &outer);
  {
    VirtualEventLoop inner;
    EXPECT_EQ(&EventLoop::current(), &inner);
  }
  EXPECT_EQ(&EventLoop::current(), &outer);
}

TEST(QtEventLoop, RunsTimersAndCrossThreadPostsOnTheLoopThread) {
  QtEventLoop loop;
  std::vector<std::string> order;
  std::thread::id postedTaskThread;
  Timer timer(milliseconds(1), [&] {
    order.push_back("timer");
    // The thread is joined inside the timer's callback, so the post is already queued when the
    // callback returns, yet it runs only afterwards.
    std::thread([&] {
      loop.post([&] {
        postedTaskThread = std::this_thread::get_id();
        order.push_back("posted");
        loop.scheduleMicrotask([&] {
          order.push_back("micro");
          loop.quit();
        });
      });
    }).join();
  });
  loop.run();
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "posted", "micro"}));
  EXPECT_EQ(postedTaskThread, std::this_thread::get_id());
}

TEST(QtEventLoop, ComesRoundForMicrotasksScheduledOutsideATurnAndQuitsFromAnyThread) {
  QtEventLoop loop;
  // Declared outside the microtask so that it can be joined once the loop has ended; destroying a
  // joinable std::thread ends the program.
  std::thread quitter;
  // As when a Qt event handed to the toolkit completes a future.
  loop.scheduleMicrotask([&] { quitter = std::thread([&] { loop.quit(); }); });
  loop.run();
  quitter.join();
  SUCCEED();
}

}  // namespace
}  // namespace ui
