#pragma once

#include <string>
#include <string_view>

#include "engine_log.h"

namespace zelk {

// Runs `work` so that an exception ends only that piece of work, never the
// process. The exception is logged by `where` alone (its text may quote a
// document or a message) and the result is false.
template <typename Work>
bool runGuarded(std::string_view where, Work&& work) noexcept {
  try {
    work();
    return true;
  } catch (...) {
  }
  try {
    logLine(std::string(where) + " was stopped by an exception");
  } catch (...) {
  }
  return false;
}

}  // namespace zelk
