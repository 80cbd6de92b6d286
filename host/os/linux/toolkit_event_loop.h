#pragma once

#include "host/os/event_loop.h"

namespace ui {
class EventLoop;
}

namespace gui {

// The host's loop is the toolkit's: one loop for the host, the toolkit and the
// application (on Qt in the program, on a virtual clock in tests).
class ToolkitEventLoop : public EventLoop {
 public:
  explicit ToolkitEventLoop(ui::EventLoop& loop);

  void run() override;
  void quit() override;
  void post(Task task, std::chrono::milliseconds delay) override;
  bool isLoopThread() const override;

 private:
  ui::EventLoop& loop_;
};

}  // namespace gui
