#pragma once

// Internal to the event loop and its timers; not part of the public API.

#include <functional>

#include "ui/foundation/event_loop.h"

namespace ui::detail {

// One scheduled macrotask: a posted task or a timer. The loop's queue and a
// Timer handle may share it; fields other than the callback are guarded by
// the loop's mutex.
struct LoopEntry {
  std::function<void()> callback;
  Duration period{0};         // zero for one-shot entries
  Duration start{0};          // when a periodic timer started, for its tick count
  EventLoop* loop = nullptr;  // null once done, cancelled or the loop is gone
  bool scheduled = false;
  std::pair<Duration, std::uint64_t> key{};  // due time, sequence
  long tick = 0;
};

}  // namespace ui::detail
