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
  const Duration target = now() + std::max(duration, Duration::zero());
  runMicrotasks();
  while (runNextDueTask(target)) {
  }
  setVirtualTime(target);
}

bool VirtualEventLoop::runUntilEmpty(Duration limit) {
  const Duration deadline = now() + limit;
  runMicrotasks();
  while (runNextDueTask(deadline)) {
  }
  return pendingTaskCount() == 0;
}

void VirtualEventLoop::run() {
  quitRequested_ = false;
  runMicrotasks();
  Duration due;
  while (!quitRequested_ && nextDueTime(due)) runNextDueTask(due);
  quitRequested_ = false;
}

}  // namespace ui
