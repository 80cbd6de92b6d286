#pragma once

#include <memory>

#include "ui/foundation/event_loop.h"

namespace ui {

// The event loop of the program, driven by Qt's event loop on the thread
// that makes it (the main thread). Qt's own events (input, painting,
// sockets) interleave with the loop's macrotasks; tasks that become due
// while a batch runs wait for the next pass so that Qt's events get theirs.
class QtEventLoop final : public EventLoop {
 public:
  // Uses the Qt application object of the program; when there is none
  // (tools, tests) it makes a QCoreApplication for its own lifetime.
  QtEventLoop();
  ~QtEventLoop() override;

  // Processes Qt's events and the loop's tasks until quit().
  void run() override;
  // Safe from any thread.
  void quit() override;
  // Ends the loop's queue now instead of in the destructor, for a program
  // whose pending work needs objects that go before the loop.
  using EventLoop::shutDown;

 private:
  void wake() override;
  void rearm();
  void processDueTasks();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui
