#pragma once

#include "base/src/native_message.h"
#include "ui/foundation/future.h"

namespace folivra {

class ApplicationWindow;

// Developer commands, reached only by name through "/InvokeAction".
class DebugHelper {
 public:
  static void printInternalStates();
  // Throws "Debug Exception <local time to the minute>" for the
  // application's handling of uncaught errors.
  [[noreturn]] static void throwException();
  // Asks the host to crash; the host's direct reply.
  static ui::Future<NativeMessagePtr> crash(ApplicationWindow& window);
};

}  // namespace folivra
