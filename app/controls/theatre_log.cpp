/*
 * Sends the list engine's messages to the shared logger and formats rectangles for them.
 */
#include "controls/theatre_log.h"

#include <cstdio>
#include <string>

#include "base/src/logger.h"
#include "base/src/stack_trace.h"

namespace folivra {

namespace {
constexpr std::string_view kTag = "Theatre";
}

void logTheatreWarning(std::string_view text) { Logger::warn(text, kTag); }

void logTheatreDebug(std::string_view text) { Logger::debug(text, kTag); }

std::string describeRect(const ui::Rect& rect) {
  char text[96];
  // Output beyond the buffer is cut, not overrun. A rectangle 0, 10, 200, 42.5 reads
  // "Rect.fromLTRB(0.0, 10.0, 200.0, 42.5)".
  std::snprintf(text, sizeof text, "Rect.fromLTRB(%.1f, %.1f, %.1f, %.1f)", rect.left, rect.top, rect.right, rect.bottom);
  return text;
}

void logTheatreError(std::string_view text) {
  Logger::captureException(GenericError(std::string(text)), currentStackTrace());
}

}  // namespace folivra
