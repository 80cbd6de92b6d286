#pragma once

#include <chrono>
#include <functional>

namespace gui {

// The main thread's event loop.
class EventLoop {
 public:
  using Task = std::function<void()>;

  virtual ~EventLoop() = default;

  // Runs until quit() is called.
  virtual void run() = 0;
  virtual void quit() = 0;
  // Callable from any thread. The task runs on the loop's thread once the loop
  // is back in control and at least `delay` has passed; never inside post().
  // Tasks still waiting when the loop ends are dropped without running.
  virtual void post(Task task, std::chrono::milliseconds delay) = 0;
  virtual bool isLoopThread() const = 0;
};

}  // namespace gui
