#include "window_actions/close_all_windows.h"

#include "ui/foundation/timer.h"
#include "window.h"

namespace folivra {

namespace {

// While the window finishes closing, look again this often.
constexpr auto kClosePoll = std::chrono::milliseconds(20);

}  // namespace

ui::Future<void> closeAllWindows() {
  ApplicationWindow* window = ApplicationWindow::instanceOrNull();
  if (!window) co_return;
  co_await window->closeWindow();
  // The last tab's close ends in the window's own steps, which may wait for
  // the tracer; the host hears of the end after it has the saved tabs.
  while ((window = ApplicationWindow::instanceOrNull()) && window->state() == WindowState::closing) {
    co_await ui::delay(kClosePoll);
  }
  if (window && window->state() >= WindowState::closed) window->terminate();
}

}  // namespace folivra
