#pragma once

#include <functional>

namespace gui {

// Turns SIGINT and SIGTERM into `quit`, run on the Qt event loop's thread, so
// that the program can tear down cleanly.
void quitOnTerminationSignals(std::function<void()> quit);

}  // namespace gui
