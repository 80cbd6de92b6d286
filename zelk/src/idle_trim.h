#pragma once

#include <chrono>

namespace zelk {

// The heap's free pages go back to the system once the engine has been
// quiet for a while. The allocator keeps what a scroll, a search or a closed
// document freed for later allocations, tens of MiB that the process would
// hold while it idles. Giving them back at each close made the next open
// slower (its pages were faulted in afresh); after a quiet period no work
// waits on it.
inline constexpr std::chrono::milliseconds kIdleTrimQuiet{1500};

// Work was done: the quiet period starts again. Every thread that works on
// documents calls it, also after it freed what it held, since the trim
// reaches a thread's own heap only when the thread worked since the last
// trim. Any thread; cheap.
void noteEngineWork();

}  // namespace zelk
