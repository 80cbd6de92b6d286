#include "ui/foundation/event_loop.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

#include "ui/foundation/error_reporter.h"
#include "ui/foundation/loop_entry.h"

namespace ui {
namespace {

std::atomic<EventLoop*> currentLoop{nullptr};

// Periodic timers faster than this would let a virtual clock spin.
constexpr Duration kMinimumPeriod = std::chrono::milliseconds(1);

// Rounds of "drop the queue, run the microtasks that caused" at destruction;
// dropping a task can schedule more work, but not for ever.
constexpr int kTeardownRounds = 100;

void runGuarded(const std::function<void()>& task, const char* context) {
  try {
    task();
  } catch (...) {
    reportError(std::current_exception(), context);
  }
}

}  // namespace

struct EventLoop::Queue {
  mutable std::mutex mutex;  // guards entries, nextSequence and the entries' keys
  std::map<std::pair<Duration, std::uint64_t>, std::shared_ptr<detail::LoopEntry>> entries;
  std::uint64_t nextSequence = 0;

  std::deque<Task> microtasks;  // loop thread only
  int turnDepth = 0;
  std::atomic<bool> tearingDown{false};
};

EventLoop* EventLoop::currentOrNull() { return currentLoop.load(); }

EventLoop& EventLoop::current() {
  EventLoop* loop = currentLoop.load();
  if (!loop) {
    std::fprintf(stderr, "ui::EventLoop::current(): no event loop exists\n");
    std::abort();
  }
  return *loop;
}

EventLoop::EventLoop(ClockKind clock)
    : clockKind_(clock),
      loopThread_(std::this_thread::get_id()),
      epoch_(std::chrono::steady_clock::now()),
      queue_(std::make_unique<Queue>()) {
  previous_ = currentLoop.exchange(this);
}

EventLoop::~EventLoop() {
  shutDown();
  EventLoop* self = this;
  currentLoop.compare_exchange_strong(self, previous_);
}

void EventLoop::shutDown() {
  if (queue_->tearingDown.exchange(true)) return;
  for (int round = 0; round < kTeardownRounds; ++round) {
    std::map<std::pair<Duration, std::uint64_t>, std::shared_ptr<detail::LoopEntry>> dropped;
    {
      std::lock_guard lock(queue_->mutex);
      dropped.swap(queue_->entries);
      for (auto& [key, entry] : dropped) {
        entry->loop = nullptr;
        entry->scheduled = false;
      }
    }
    // Outside the lock: destroying a callback may release a Completer, whose
    // waiters then get scheduled as microtasks.
    for (auto& [key, entry] : dropped) entry->callback = nullptr;
    dropped.clear();
    if (queue_->microtasks.empty()) break;
    runMicrotasks();
  }
}

Duration EventLoop::now() const {
  if (clockKind_ == ClockKind::virtualClock) return Duration(virtualNowMicros_.load());
  return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - epoch_);
}

void EventLoop::setVirtualTime(Duration now) { virtualNowMicros_.store(now.count()); }

void EventLoop::post(Task task, Duration delay) {
  if (queue_->tearingDown.load()) return;
  auto entry = std::make_shared<detail::LoopEntry>();
  entry->callback = std::move(task);
  schedule(entry, now() + std::max(delay, Duration::zero()));
}

void EventLoop::schedule(const std::shared_ptr<detail::LoopEntry>& entry, Duration due) {
  bool earliest;
  {
    std::lock_guard lock(queue_->mutex);
    entry->loop = this;
    entry->scheduled = true;
    entry->key = {due, queue_->nextSequence++};
    auto [it, inserted] = queue_->entries.emplace(entry->key, entry);
    earliest = it == queue_->entries.begin();
  }
  if (earliest && !queue_->tearingDown.load()) wake();
}

void EventLoop::cancel(detail::LoopEntry& entry) {
  std::lock_guard lock(queue_->mutex);
  if (entry.scheduled) queue_->entries.erase(entry.key);
  entry.scheduled = false;
  entry.loop = nullptr;
}

void EventLoop::scheduleMicrotask(Task task) {
  // Futures, streams and notifiers are loop-thread objects; other threads post.
  assert(isLoopThread());
  const bool wasEmpty = queue_->microtasks.empty();
  queue_->microtasks.push_back(std::move(task));
  // Inside a turn the driver drains microtasks anyway; outside one (a Qt
  // event handed to the toolkit) it must be told to come round.
  if (wasEmpty && queue_->turnDepth == 0 && !queue_->tearingDown.load()) wake();
}

void EventLoop::runMicrotasks() {
  ++queue_->turnDepth;
  while (!queue_->microtasks.empty()) {
    Task task = std::move(queue_->microtasks.front());
    queue_->microtasks.pop_front();
    runGuarded(task, "microtask");
  }
  --queue_->turnDepth;
}

std::size_t EventLoop::pendingTaskCount() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->entries.size();
}

bool EventLoop::hasPendingMicrotasks() const { return !queue_->microtasks.empty(); }

bool EventLoop::nextDueTime(Duration& due) const {
  std::lock_guard lock(queue_->mutex);
  if (queue_->entries.empty()) return false;
  due = queue_->entries.begin()->first.first;
  return true;
}

std::uint64_t EventLoop::nextSequence() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->nextSequence;
}

bool EventLoop::runNextDueTask(Duration upTo, std::uint64_t before) {
  std::shared_ptr<detail::LoopEntry> entry;
  Duration due;
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->entries.empty()) return false;
    auto it = queue_->entries.begin();
    if (it->first.first > upTo || it->first.second >= before) return false;
    entry = it->second;
    due = it->first.first;
    queue_->entries.erase(it);
    entry->scheduled = false;
  }
  if (clockKind_ == ClockKind::virtualClock && due > now()) setVirtualTime(due);
  const Duration firedAt = now();

  if (entry->period > Duration::zero()) {
    // Rescheduled before the callback runs, so that the callback may cancel
    // its own timer. The next tick stays on the start time's grid.
    const Duration period = entry->period;
    const auto missed = (firedAt - due) / period;
    entry->tick = static_cast<long>((firedAt - entry->start) / period);
    schedule(entry, due + (missed + 1) * period);
  } else {
    entry->loop = nullptr;
    entry->tick = 1;
  }

  ++queue_->turnDepth;
  // The local reference keeps the callback alive even when it drops its own
  // Timer handle.
  runGuarded(entry->callback, "event loop task");
  --queue_->turnDepth;
  runMicrotasks();
  return true;
}

void EventLoop::startTimer(const std::shared_ptr<detail::LoopEntry>& entry, Duration delay) {
  if (queue_->tearingDown.load()) return;
  if (entry->period > Duration::zero()) {
    entry->period = std::max(entry->period, kMinimumPeriod);
    delay = entry->period;
  }
  entry->start = now();
  schedule(entry, entry->start + std::max(delay, Duration::zero()));
}

}  // namespace ui
