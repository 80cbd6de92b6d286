#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "host/os/event_loop.h"

namespace gui {

// An event loop on a virtual clock, for tests. The thread that makes it is the
// loop's thread; tasks run only when the test lets time pass.
class FakeEventLoop : public EventLoop {
 public:
  FakeEventLoop();

  // Runs the tasks that are due until quit() or until none is due.
  void run() override;
  void quit() override;
  void post(Task task, std::chrono::milliseconds delay) override;
  bool isLoopThread() const override;

  // Moves the clock forward, running each task that falls due on the way in
  // the order of its due time, then of its posting.
  void advance(std::chrono::milliseconds duration);
  std::chrono::milliseconds now() const;
  std::size_t pendingCount() const;

 private:
  bool runNextDueBy(std::chrono::milliseconds time);

  const std::thread::id loopThread_;
  mutable std::mutex mutex_;
  std::chrono::milliseconds now_{0};
  std::uint64_t nextSequence_ = 0;
  std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, Task> tasks_;
  std::atomic<bool> quitRequested_ = false;
};

}  // namespace gui
