/*
 * Passes jobs through a mutex-guarded queue to one thread, which runs them with the mutex
 * released. The destructor sets stopping_ and joins, and work() returns only once the queue is
 * empty.
 */
#include "base/src/background_worker.h"

namespace folivra {

BackgroundWorker::BackgroundWorker() : loop_(&ui::EventLoop::current()), thread_([this] { work(); }) {}

BackgroundWorker::~BackgroundWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void BackgroundWorker::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void BackgroundWorker::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and every job has run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    // Frees what the job captured before the mutex is taken again.
    job = nullptr;
    lock.lock();
  }
}

}  // namespace folivra
