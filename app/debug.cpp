/*
 * Offers static commands that write a warning line to the log, throw a GenericError carrying the
 * current local time, or send "/Debug.Crash" to the host.
 */
#include "debug.h"

#include "base/src/datetime.h"
#include "base/src/logger.h"
#include "window.h"

namespace folivra {

void DebugHelper::printInternalStates() { Logger::warn("***************** Internal States *****************\n"); }

void DebugHelper::throwException() {
  throw GenericError("Debug Exception " + toShortString(LocalDateTime::now()));
}

ui::Future<NativeMessagePtr> DebugHelper::crash(ApplicationWindow& window) { return window.send("/Debug.Crash"); }

}  // namespace folivra
