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
  ~SerialWorker();  // join()
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> task);
  // No task is taken after this; the running one finishes. Safe to call from
  // the worker's own tasks. Does not wait.
  void stop();
  // stop(), then waits for the thread (from the worker itself: no wait).
  void join();

 private:
  void run();
  bool onWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zelk
