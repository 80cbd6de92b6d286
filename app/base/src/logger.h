#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace folivra {

class CrashReportClient;

enum class LogLevel { debug, warn, error };

enum class ANSIColor { black, red, green, yellow, blue, magenta, cyan, white };

// An error that is nothing but its message.
class GenericError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The application's one logger: tagged, levelled lines on standard output,
// with errors handed on to the crash-report client. Lines below warn are
// dropped. It never throws and may be called from any thread.
class Logger {
 public:
  static void debug(std::string_view text, std::string_view tag = {});
  static void warn(std::string_view text, std::string_view tag = {});
  static void error(std::string_view text);
  // Whether lines of `level` are printed; lets callers skip building texts
  // of lines that would be dropped.
  static bool isEnabled(LogLevel level);

  // The text in white on `back`, reset after it.
  static std::string color(std::string_view text, ANSIColor back = ANSIColor::black);

  // Logs an unexpected error with its stack and reports it.
  static void captureException(std::string_view errorText, std::string_view stackTrace);
  static void captureException(const std::exception& error, std::string_view stackTrace);
  static void captureException(const std::exception_ptr& error, std::string_view stackTrace);

  // Logs and reports a message as an error at the current stack, without the
  // attachments of the current scope, which are dropped afterwards.
  static void captureErrorMessage(std::string_view text);

  // Where printed lines go (without their line end); standard output when
  // none is set.
  using Sink = std::function<void(std::string_view line)>;
  static void setSink(Sink sink);
  // Null restores the client that reports nothing.
  static void setCrashReportClient(std::shared_ptr<CrashReportClient> client);
  // The client that reports go to; never null.
  static std::shared_ptr<CrashReportClient> crashReportClient();
};

// Gives a class logDebug, logWarn and logError, tagged with its type name.
class Logging {
 public:
  virtual ~Logging() = default;

 protected:
  void logDebug(std::string_view text) const;
  void logWarn(std::string_view text) const;
  // Also a crash report: the text goes to Logger::captureException.
  void logError(std::string_view text) const;

  // The class name of the object, without namespaces: "Storage".
  std::string logTag() const;
};

// The unqualified name of a type from its std::type_info name.
std::string readableTypeName(const char* mangledName);

}  // namespace folivra
