#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace ui {

// Where errors go that nobody else can take: exceptions thrown by loop tasks,
// timers, microtasks, message handlers, and failures of fire-and-forget
// futures. The default writes one line to stderr; the application replaces it
// with its own logger.
using ErrorReporter = std::function<void(std::exception_ptr error, std::string_view context)>;

// Installs `reporter` and returns the one it replaces; an empty reporter
// restores the default.
ErrorReporter setErrorReporter(ErrorReporter reporter);

void reportError(std::exception_ptr error, std::string_view context);

// The message of an exception: what() for std::exception, else a fixed text.
std::string describeError(std::exception_ptr error);

}  // namespace ui
