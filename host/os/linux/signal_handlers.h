#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace gui {

// Runs each handler on the Qt event loop's thread when its signal (SIGTERM,
// SIGUSR1, ...) arrives, so that the program reacts outside the signal
// handler and can tear down cleanly. Called once, with the Qt application made.
void handleSignals(std::vector<std::pair<int, std::function<void()>>> handlers);

}  // namespace gui
