#include "idle_trim.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for the process, started with the first work. It waits while
// nothing was done since its last trim, so an idle engine costs nothing.
class IdleTrimmer {
 public:
  IdleTrimmer() { std::thread([this] { run(); }).detach(); }

  void note() {
    std::lock_guard lock(mutex_);
    lastWork_ = Clock::now();
    if (trimDue_) return;
    trimDue_ = true;
    wake_.notify_one();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return trimDue_; });
      const Clock::time_point quietFrom = lastWork_ + kIdleTrimQuiet;
      if (Clock::now() < quietFrom) {
        wake_.wait_until(lock, quietFrom);
        continue;
      }
      trimDue_ = false;
      lock.unlock();
#if defined(__GLIBC__)
      malloc_trim(0);
#endif
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Clock::time_point lastWork_;
  bool trimDue_ = false;
};

}  // namespace

void noteEngineWork() {
  // Never destroyed: its thread may be waiting while the process ends.
  static IdleTrimmer* const trimmer = new IdleTrimmer;
  trimmer->note();
}

}  // namespace zelk
