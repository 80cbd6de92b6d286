#pragma once

#include <atomic>
#include <functional>

namespace gui {

class EventLoop;

// Hands work from any thread to the main thread, the thread of the event loop,
// and tells operations that are only valid there whether they are.
class MainThreadDispatcher {
 public:
  using Task = std::function<void()>;

  // The process's dispatcher.
  static MainThreadDispatcher& Shared();

  // Called on the main thread before any worker thread starts: from now on
  // tasks go through the loop, which lives until the process ends.
  void Init(EventLoop& loop);
  // False on every thread until Init.
  bool IsMainThread() const;
  // Runs the task on the main thread once the loop is back in control and the
  // delay (milliseconds; 0 or less for none) has passed; never inside Post.
  // Before Init the task runs at once on the calling thread.
  void Post(Task task, int delayMs = 0);

 private:
  std::atomic<EventLoop*> loop_{nullptr};
};

}  // namespace gui
