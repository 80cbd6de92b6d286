#pragma once

#include <functional>

#include "zelk.h"

namespace zelk {

// The host's hand-off to its main thread. Every callback the engine makes
// travels through here, so that no host code ever runs on an engine thread.
void setMainThreadPoster(ZELKPoster post, void* posterContext);

// Runs `task` later on the host's main thread, in posting order. Without an
// installed poster the task is dropped (and logged): running it here would
// break the host's threading rule.
void postToMainThread(std::function<void()> task);

}  // namespace zelk
