#pragma once

#include <chrono>
#include <functional>

namespace folivra {

// The date and time now; tests put the event loop's virtual clock in its
// place.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

inline WallClock systemWallClock() {
  return [] { return std::chrono::system_clock::now(); };
}

}  // namespace folivra
