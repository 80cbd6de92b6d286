/*
 * Passes each call of the host's event loop on to the toolkit's loop, which is held by reference
 * and must outlive this object.
 */
#include "host/os/linux/toolkit_event_loop.h"

#include "ui/foundation/event_loop.h"

namespace gui {

ToolkitEventLoop::ToolkitEventLoop(ui::EventLoop& loop) : loop_(loop) {}

void ToolkitEventLoop::run() { loop_.run(); }

void ToolkitEventLoop::quit() { loop_.quit(); }

void ToolkitEventLoop::post(Task task, std::chrono::milliseconds delay) {
  loop_.post(std::move(task), delay);
}

bool ToolkitEventLoop::isLoopThread() const { return loop_.isLoopThread(); }

}  // namespace gui
