/*
 * Drives the event loop on a virtual clock. Each way of running drains the microtasks, then takes
 * due tasks one by one up to a time bound.
 */
#include "ui/foundation/virtual_event_loop.h"

namespace ui {

VirtualEventLoop::VirtualEventLoop() : EventLoop(ClockKind::virtualClock) {}

VirtualEventLoop::~VirtualEventLoop() { shutDown(); }

void VirtualEventLoop::runUntilIdle() {
  runMicrotasks();
  while (runNextDueTask(now())) {
  }
}

void VirtualEventLoop::advance(Duration duration) {
  // A negative duration counts as zero, so the clock never moves back.
  const Duration target = now() + std::max(duration, Duration::zero());
  runMicrotasks();
  while (runNextDueTask(target)) {
  }
  // The last task leaves the clock at its own due time, so the rest of the way is made up here.
  setVirtualTime(target);
}

bool VirtualEventLoop::runUntilEmpty(Duration limit) {
  const Duration deadline = now() + limit;
  runMicrotasks();
  while (runNextDueTask(deadline)) {
  }
  return pendingTaskCount() == 0;
}

bool VirtualEventLoop::hasDueTask() const {
  Duration due;
  return nextDueTime(due) && due <= now();
}

void VirtualEventLoop::wake() {
  // Taken so that a waiter between its check and its wait is not missed.
  std::lock_guard lock(wakeMutex_);
  woken_.notify_all();
}

bool VirtualEventLoop::waitForDueTask(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(wakeMutex_);
  return woken_.wait_until(lock, deadline, [this] { return hasDueTask(); });
}

void VirtualEventLoop::run() {
  // A quit() from before the run is forgotten; one from the microtasks below still stops it.
  quitRequested_ = false;
  runMicrotasks();
  Duration due;
  while (!quitRequested_ && nextDueTime(due)) runNextDueTask(due);
  quitRequested_ = false;
}

}  // namespace ui
