#include "controls/theatre_log.h"

#include <string>

#include "base/src/logger.h"
#include "base/src/stack_trace.h"

namespace folivra {

namespace {
constexpr std::string_view kTag = "Theatre";
}

void logTheatreWarning(std::string_view text) { Logger::warn(text, kTag); }

void logTheatreError(std::string_view text) {
  Logger::captureException(GenericError(std::string(text)), currentStackTrace());
}

}  // namespace folivra
