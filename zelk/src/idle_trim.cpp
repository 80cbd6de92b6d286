#include "idle_trim.h"

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zelk {
namespace {

using Clock = std::chrono::steady_clock;

#if defined(__GLIBC__)
// glibc's trim gives back the free pages inside each of its heaps, but the
// top of a thread's own heap only on a free in that heap, and only beyond
// the trim threshold. Left to itself glibc raises that threshold to twice
// the largest block it mapped from the system and freed (up to 64 MiB), so
// after a document closed the engine's threads kept tens of MiB each. The thresholds are fixed here at the values that
// rise reaches (blocks up to 32 MiB come from the heap and are reused, as
// frames and tiles need), so that the idle trim can lower the trim
// threshold for a moment and set it back. They are fixed with the engine's
// first work, not as the library loads, so that a program that links the
// engine without using it keeps glibc's own behaviour.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kMmapThreshold;

// A block large enough that freeing it makes glibc consider trimming the
// top of its thread's heap (64 KiB and more), and small enough to come
// from the heap rather than from a mapping of its own.
constexpr size_t kAnchorBytes = 64 << 10;
#endif

// One thread for the process, started with the first work. It waits while
// nothing was done since its last trim, so an idle engine costs nothing.
//
// Each thread that worked leaves an anchor: a block from its own heap,
// allocated at its first work after a trim. Freeing it from the trimmer's
// thread is how the trim reaches the top of that heap, which no call of
// glibc's reaches from another thread. A heap whose thread did no work
// since the last trim is not reached: threads note their work after they
// free what they held.
class IdleTrimmer {
 public:
  IdleTrimmer() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
    std::thread([this] { run(); }).detach();
  }

  void note() {
    // Per thread: the trim whose anchors this thread's is among.
    thread_local uint64_t anchoredForTrim = UINT64_MAX;
    std::lock_guard lock(mutex_);
    lastWork_ = Clock::now();
#if defined(__GLIBC__)
    if (anchoredForTrim != trims_) {
      if (void* anchor = std::malloc(kAnchorBytes)) anchors_.push_back(anchor);
      anchoredForTrim = trims_;
    }
#endif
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
      std::vector<void*> anchors = std::move(anchors_);
      anchors_.clear();
      ++trims_;
      lock.unlock();
      trim(anchors);
      lock.lock();
    }
  }

  static void trim(const std::vector<void*>& anchors) {
#if defined(__GLIBC__)
    // Other threads freeing meanwhile may trim too: harmless, the engine
    // has been quiet.
    mallopt(M_TRIM_THRESHOLD, 0);
    for (void* anchor : anchors) std::free(anchor);
    malloc_trim(0);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#else
    (void)anchors;
#endif
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Clock::time_point lastWork_;
  bool trimDue_ = false;
  uint64_t trims_ = 0;
  std::vector<void*> anchors_;
};

}  // namespace

void noteEngineWork() {
  // Never destroyed: its thread may be waiting while the process ends.
  static IdleTrimmer* const trimmer = new IdleTrimmer;
  trimmer->note();
}

}  // namespace zelk
