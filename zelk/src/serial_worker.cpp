/*
 * Queues tasks under a mutex for one thread, which sleeps on a condition variable until there is a
 * task or a stop. Stopping discards what is still queued.
 */
#include "serial_worker.h"

#include "guarded.h"
#include "idle_trim.h"
#include "mupdf_budget.h"

namespace zelk {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() { join(); }

void SerialWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void SerialWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_one();
}

void SerialWorker::join() {
  stop();
  // A thread that joins itself would wait for its own end.
  if (thread_.joinable() && !onWorkerThread()) thread_.join();
}

void SerialWorker::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      // Taken out under the lock but run without it, so a task can itself post or stop.
      tasks_.pop_front();
    }
    // A failing task must not end the process; the connection goes on.
    runGuarded("a connection task", [&] {
      const MuPdfBudget::Operation operation;
      task();
    });
    noteEngineWork();
  }
}

}  // namespace zelk
