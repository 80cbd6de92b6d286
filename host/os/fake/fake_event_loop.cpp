/*
 * Keeps posted tasks in a map sorted by due time and then by posting number; run() and advance()
 * both take the earliest through runNextDueBy(). The clock moves only to a task's due time or to
 * the end of an advance(). A quit() stops run() but not advance().
 */
#include "host/os/fake/fake_event_loop.h"

namespace gui {

FakeEventLoop::FakeEventLoop() : loopThread_(std::this_thread::get_id()) {}

void FakeEventLoop::run() {
  quitRequested_ = false;
  while (!quitRequested_ && runNextDueBy(now())) {
  }
}

void FakeEventLoop::quit() { quitRequested_ = true; }

void FakeEventLoop::post(Task task, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  tasks_.emplace(std::pair(now_ + delay, nextSequence_++), std::move(task));
}

bool FakeEventLoop::isLoopThread() const { return std::this_thread::get_id() == loopThread_; }

void FakeEventLoop::advance(std::chrono::milliseconds duration) {
  const auto target = now() + duration;
  while (runNextDueBy(target)) {
  }
  std::lock_guard lock(mutex_);
  now_ = target;
}

std::chrono::milliseconds FakeEventLoop::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::size_t FakeEventLoop::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

bool FakeEventLoop::runNextDueBy(std::chrono::milliseconds time) {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty() || tasks_.begin()->first.first > time) return false;
    auto next = tasks_.extract(tasks_.begin());
    now_ = next.key().first;
    task = std::move(next.mapped());
  }
  // Called with the mutex released, because a task may itself call post() or now(), which lock it.
  task();
  return true;
}

}  // namespace gui
