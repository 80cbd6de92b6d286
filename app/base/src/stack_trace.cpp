/*
 * Captures up to 64 return addresses and writes their symbols as lines, leaving out its own frame.
 */
#include "base/src/stack_trace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace folivra {

std::string currentStackTrace() {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
  std::string text;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) {
    // backtrace_symbols gives null when it cannot allocate; each frame then still gets a line.
    text += symbols ? symbols.get()[i] : "?";
    text += '\n';
  }
  return text;
}

}  // namespace folivra
