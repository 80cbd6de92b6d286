#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"

namespace folivra {

// Runs jobs on its own thread, one after another, and completes their
// futures on the event loop it was made on, so that the loop thread never
// waits for the disk. The loop must outlive the worker.
class BackgroundWorker {
 public:
  BackgroundWorker();
  // Finishes the queued jobs first.
  ~BackgroundWorker();
  BackgroundWorker(const BackgroundWorker&) = delete;
  BackgroundWorker& operator=(const BackgroundWorker&) = delete;

  // The job's result, or the error it threw.
  template <class T>
  ui::Future<T> run(std::function<T()> job) {
    ui::Completer<T> completer;
    ui::Future<T> result = completer.future();
    enqueue([loop = loop_, job = std::move(job), completer = std::move(completer)]() mutable {
      // The completer moves on to the loop, so that only the loop thread
      // ever completes or releases it.
      try {
        T value = job();
        loop->post([completer = std::move(completer), value = std::move(value)]() mutable {
          completer.complete(std::move(value));
        });
      } catch (...) {
        loop->post([completer = std::move(completer), error = std::current_exception()]() mutable {
          completer.completeError(error);
        });
      }
    });
    return result;
  }

 private:
  void enqueue(std::function<void()> job);
  void work();

  ui::EventLoop* loop_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace folivra
