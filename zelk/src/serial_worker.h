#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zelk {

// One thread that runs its tasks one at a time, in the order they came.
class SerialWorker {
 public:
  SerialWorker();
  ~SerialWorker();  // finishes the queued tasks, then joins
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> task);
  // No task is taken after this; the running one finishes. Safe to call from
  // the worker's own tasks. Does not wait.
  void stop();
  // stop(), then waits for the thread (never from the worker itself).
  void join();
  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelk
