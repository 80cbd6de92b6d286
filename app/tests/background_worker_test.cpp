/*
 * Runs jobs on a BackgroundWorker and checks that they execute on another thread while their
 * futures complete on the event loop, with a thrown exception handed on through value().
 */
#include "base/src/background_worker.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

// Turns the loop until the worker's result has arrived on it.
template <class T>
void waitFor(ui::VirtualEventLoop& loop, const ui::Future<T>& future) {
  // The turn limit keeps a lost result from hanging the run, and the yield lets the worker's
  // thread get on between turns.
  for (int turn = 0; turn < 100000 && !future.isCompleted(); ++turn) {
    loop.runUntilIdle();
    std::this_thread::yield();
  }
}

TEST(BackgroundWorker, RunsJobsOffTheLoopAndCompletesOnIt) {
  ui::VirtualEventLoop loop;
  BackgroundWorker worker;
  std::thread::id loopThread = std::this_thread::get_id();
  auto result = worker.run<bool>([loopThread] { return std::this_thread::get_id() != loopThread; });
  auto failure = worker.run<std::string>([]() -> std::string { throw std::runtime_error("disk gone"); });
  EXPECT_FALSE(failure.isCompleted()) << "completed only by the loop";
  // Only the second job is awaited; reading the first one's value below relies on it having
  // completed by then.
  waitFor(loop, failure);
  EXPECT_TRUE(result.value()) << "ran on the worker's thread";
  try {
    failure.value();
    FAIL();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "disk gone");
  }
}

}  // namespace
}  // namespace folivra
