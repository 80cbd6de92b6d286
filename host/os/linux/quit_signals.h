#pragma once

namespace gui {

// Turns SIGINT and SIGTERM into a clean quit of the running Qt event loop, so
// that the program tears down as if its window had been closed.
void quitOnTerminationSignals();

}  // namespace gui
