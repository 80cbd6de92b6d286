#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace ui {

// Times on the loop are durations since the loop started.
using Duration = std::chrono::microseconds;

class Timer;

namespace detail {
struct LoopEntry;
}

// The one event loop of the process, on which the host, the toolkit and the
// application all run.
//
// Each turn runs one macrotask (a posted task, a due timer, a message
// delivery) and then every microtask (continuations of completed futures,
// stream deliveries) until the microtask queue is empty, so microtasks
// always run before the next macrotask. Macrotasks run in order of their due
// time, and tasks due at the same time in the order they were scheduled.
// A task that throws is reported (error_reporter.h) and the loop goes on.
//
// Two drivers run this same code: QtEventLoop on Qt's event loop, and
// VirtualEventLoop for tests, whose clock moves only when told to.
//
// Constructing a loop installs it as the current one; destroying it restores
// the loop installed before. Destruction drops pending tasks and timers and
// runs the microtasks that dropping them causes, so that waiting coroutines
// end (see Completer) instead of leaking.
class EventLoop {
 public:
  using Task = std::function<void()>;

  // The installed loop. Calling this without one is a programming error: it
  // prints why and aborts.
  static EventLoop& current();
  static EventLoop* currentOrNull();

  virtual ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // --- Safe from any thread ---

  // Runs `task` as a macrotask on the loop thread after `delay` (at the next
  // turn when zero). The host's dispatcher and worker threads post here.
  void post(Task task, Duration delay = Duration::zero());
  bool isLoopThread() const { return std::this_thread::get_id() == loopThread_; }
  // The loop's clock: time since the loop started (virtual on VirtualEventLoop).
  Duration now() const;

  // --- Loop thread only ---

  // Runs `task` after the current task, before the next macrotask.
  void scheduleMicrotask(Task task);
  // Runs microtasks until none is left. The drivers call it after each
  // macrotask; the embedding calls it after handing a Qt event to the toolkit.
  void runMicrotasks();
  // Scheduled macrotasks: posted tasks not yet run and active timers.
  std::size_t pendingTaskCount() const;

  // Runs the loop until quit(). On VirtualEventLoop: fires everything in
  // time order, advancing the clock, until quit() or nothing is left.
  virtual void run() = 0;
  virtual void quit() = 0;

 protected:
  enum class ClockKind { steady, virtualClock };
  explicit EventLoop(ClockKind clock);

  // Called, on any thread, when the driver should look at the queue again:
  // the earliest due time may have changed, or microtasks were scheduled
  // outside a turn.
  virtual void wake() = 0;

  // The due time of the earliest macrotask, if any.
  bool nextDueTime(Duration& due) const;
  // Runs the earliest macrotask when it is due at or before `upTo` and was
  // scheduled before sequence number `before`, then the microtasks. Returns
  // whether one ran.
  bool runNextDueTask(Duration upTo, std::uint64_t before = UINT64_MAX);
  // The sequence number the next scheduled macrotask will get; a driver
  // passes it to runNextDueTask so tasks added meanwhile wait for its next
  // pass and Qt's own events get their turn.
  std::uint64_t nextSequence() const;
  void setVirtualTime(Duration now);
  bool hasPendingMicrotasks() const;
  // Drops every pending task and timer and runs the microtasks that causes.
  // A driver's destructor calls it first, while the driver is still whole;
  // afterwards nothing is scheduled any more.
  void shutDown();

 private:
  friend class Timer;
  struct Queue;

  void startTimer(const std::shared_ptr<detail::LoopEntry>& entry, Duration delay);
  void schedule(const std::shared_ptr<detail::LoopEntry>& entry, Duration due);
  void cancel(detail::LoopEntry& entry);

  const ClockKind clockKind_;
  const std::thread::id loopThread_;
  const std::chrono::steady_clock::time_point epoch_;
  std::atomic<std::int64_t> virtualNowMicros_{0};
  EventLoop* previous_ = nullptr;
  std::unique_ptr<Queue> queue_;
};

}  // namespace ui
