/*
 * Holds the event loop in one atomic pointer and forwards tasks and thread questions to it.
 */
#include "host/core/main_thread_dispatcher.h"

#include <chrono>

#include "host/os/event_loop.h"

namespace gui {

MainThreadDispatcher& MainThreadDispatcher::Shared() {
  static MainThreadDispatcher dispatcher;
  return dispatcher;
}

void MainThreadDispatcher::Init(EventLoop& loop) { loop_.store(&loop); }

bool MainThreadDispatcher::IsMainThread() const {
  const auto* loop = loop_.load();
  return loop && loop->isLoopThread();
}

void MainThreadDispatcher::Post(Task task, int delayMs) {
  if (!task) return;
  auto* loop = loop_.load();
  if (!loop) {
    // Without a loop nothing can wait, so the delay is ignored and the task has finished when Post
    // returns.
    task();
    return;
  }
  loop->post(std::move(task), std::chrono::milliseconds(delayMs > 0 ? delayMs : 0));
}

}  // namespace gui
