/*
 * Passes log lines to the tagged sink if set, else to the line sink, and drops them without
 * either.
 */
#include "engine_log.h"

#include <atomic>
#include <string>

namespace zelk {
namespace {
std::atomic<ZELKLineLog> lineSink{nullptr};
std::atomic<ZELKTaggedLog> taggedSink{nullptr};
}  // namespace

void setLogSinks(ZELKLineLog line, ZELKTaggedLog tagged) {
  lineSink = line;
  taggedSink = tagged;
}

void logLine(std::string_view text) {
  // A string_view need not end in a zero, which c_str() guarantees.
  const std::string copy(text);
  if (auto tagged = taggedSink.load()) {
    tagged("zelk", copy.c_str());
  } else if (auto line = lineSink.load()) {
    line(("[zelk] " + copy).c_str());
  }
}

}  // namespace zelk
