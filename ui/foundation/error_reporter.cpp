/*
 * Passes errors to one process-wide reporter, or to stderr when none is installed or the installed
 * one throws. A mutex guards the reporter, so it can be replaced while other threads report.
 */
#include "ui/foundation/error_reporter.h"

#include <cstdio>
#include <mutex>

namespace ui {
namespace {

std::mutex reporterMutex;

// A local static is constructed at first use, so errors reported during static initialization find
// it ready.
ErrorReporter& installedReporter() {
  static ErrorReporter reporter;
  return reporter;
}

void reportToStderr(std::exception_ptr error, std::string_view context) {
  const std::string text = describeError(error);
  // The precision bounds the read, as a string_view need not end in a null character.
  std::fprintf(stderr, "[ui] unhandled error%s%.*s: %s\n", context.empty() ? "" : " in ",
               static_cast<int>(context.size()), context.data(), text.c_str());
}

}  // namespace

ErrorReporter setErrorReporter(ErrorReporter reporter) {
  std::lock_guard lock(reporterMutex);
  ErrorReporter previous = std::move(installedReporter());
  installedReporter() = std::move(reporter);
  return previous;
}

void reportError(std::exception_ptr error, std::string_view context) {
  // Called from a copy outside the lock, so a reporter may itself call setErrorReporter() or
  // reportError() without deadlock.
  ErrorReporter reporter;
  {
    std::lock_guard lock(reporterMutex);
    reporter = installedReporter();
  }
  if (!reporter) {
    reportToStderr(error, context);
    return;
  }
  try {
    reporter(error, context);
  } catch (...) {
    // A failing reporter must not take the loop down with it.
    reportToStderr(error, context);
  }
}

std::string describeError(std::exception_ptr error) {
  if (!error) return "no error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace ui
