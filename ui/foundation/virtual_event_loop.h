#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ui/foundation/event_loop.h"

namespace ui {

// The event loop for tests: the same queues as the real loop on a clock that
// moves only when told to, so that no test ever sleeps.
//
//   VirtualEventLoop loop;
//   Timer timer(std::chrono::milliseconds(100), [&] { fired = true; });
//   loop.advance(std::chrono::milliseconds(100));   // fired
//
// Tasks posted from other threads join the queue at the virtual time of
// their posting and run on the thread that drives the loop.
class VirtualEventLoop final : public EventLoop {
 public:
  VirtualEventLoop();
  ~VirtualEventLoop() override;

  // Runs the microtasks and every task due now, including those they
  // schedule for now; the clock stands still.
  void runUntilIdle();
  // Moves the clock forward by `duration`, firing due tasks in order of due
  // time, each with the clock set to its own due time; ends at now + duration.
  void advance(Duration duration);
  // Advances from one due task to the next until none is left; gives up and
  // returns false after `limit` of virtual time (periodic timers never end).
  bool runUntilEmpty(Duration limit = std::chrono::hours(1));

  // Advances from one due task to the next until quit() or none is left.
  void run() override;
  void quit() override { quitRequested_ = true; }

  // Blocks, the clock standing still, until a task is due now: one that
  // another thread (an engine, a worker) posted. False when `deadline`, a
  // generous limit against hangs, passes first.
  bool waitForDueTask(std::chrono::steady_clock::time_point deadline);

 private:
  void wake() override;
  bool hasDueTask() const;
  bool quitRequested_ = false;
  std::mutex wakeMutex_;
  std::condition_variable woken_;
};

}  // namespace ui
