#pragma once

#include "host/os/event_loop.h"

namespace gui {

// The Qt application's event loop. Needs the Qt application object; the
// thread that made it is the loop's thread.
class QtEventLoop : public EventLoop {
 public:
  void run() override;
  void quit() override;
  void post(Task task, std::chrono::milliseconds delay) override;
  bool isLoopThread() const override;
};

}  // namespace gui
