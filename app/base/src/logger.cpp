/*
 * Builds tagged, levelled lines and hands each to a sink or to standard output, and passes
 * captured errors on to a crash-report client. Sink and client sit in one state guarded by a
 * mutex, so both can be replaced while other threads log. The captureException overloads for
 * exception objects reduce the error to text and end in the one that takes strings. Logging puts
 * the same functions behind members that add the object's type name as tag.
 */
#include "base/src/logger.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "base/src/crash_report_client.h"
#include "base/src/stack_trace.h"

namespace folivra {
namespace {

// isEnabled() compares enumerators, so LogLevel must stay in rising order of severity.
constexpr LogLevel kMinimumLevel = LogLevel::warn;
constexpr std::string_view kErrorBanner = "***************************\n";

struct LoggerState {
  std::mutex mutex;
  Logger::Sink sink;
  std::shared_ptr<CrashReportClient> client = std::make_shared<CrashReportClient>();
};

LoggerState& state() {
  static LoggerState* instance = new LoggerState;  // lives past static destruction
  return *instance;
}

std::string_view levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "DEBUG";
    case LogLevel::warn: return "WARN";
    case LogLevel::error: return "ERROR";
  }
  return "";
}

// The lock is held through the whole write, so lines of different threads do not mix. The sink
// runs under it too and must not print through Logger, because the mutex is not recursive.
void print(std::string_view line) {
  std::lock_guard lock(state().mutex);
  if (state().sink) {
    try {
      state().sink(line);
    } catch (...) {
      // A failing sink loses the line; logging must not fail its caller.
    }
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A warning "late" tagged "Storage" becomes "[Storage][WARN] late", with only the text coloured;
// without a tag the line starts at the level.
void log(LogLevel level, std::string_view text, std::optional<ANSIColor> back, std::string_view tag) {
  if (!Logger::isEnabled(level)) return;
  std::string line;
  if (!tag.empty()) line.append("[").append(tag).append("]");
  if (level != LogLevel::debug) line.append("[").append(levelName(level)).append("]");
  line += ' ';
  if (back) {
    line += Logger::color(text, *back);
  } else {
    line += text;
  }
  print(line);
}

// Rethrowing is the way to look inside an exception_ptr; a null one must be caught first, since
// rethrowing it is undefined.
std::string errorText(const std::exception_ptr& error) {
  if (!error) return "null";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

void Logger::debug(std::string_view text, std::string_view tag) {
  log(LogLevel::debug, text, std::nullopt, tag);
}

void Logger::warn(std::string_view text, std::string_view tag) {
  log(LogLevel::warn, text, ANSIColor::magenta, tag);
}

bool Logger::isEnabled(LogLevel level) { return level >= kMinimumLevel; }

void Logger::error(std::string_view text) { log(LogLevel::error, text, ANSIColor::red, {}); }

// The background code is 40 plus the enumerator's position: red is 1 and gives 41. The order of
// ANSIColor therefore has to follow the terminal's colour codes.
std::string Logger::color(std::string_view text, ANSIColor back) {
  std::string colored = "\x1b[37;" + std::to_string(40 + static_cast<int>(back)) + "m";
  colored += text;
  colored += "\x1b[0m";
  return colored;
}

void Logger::captureException(std::string_view errorText, std::string_view stackTrace) {
  try {
    std::string text(kErrorBanner);
    text.append(errorText).append("\n").append(stackTrace);
    error(text);
    crashReportClient()->captureException(errorText, stackTrace, false);
  } catch (...) {
    // Reporting an error must never raise another one.
  }
}

void Logger::captureException(const std::exception& error, std::string_view stackTrace) {
  captureException(std::string_view(error.what()), stackTrace);
}

// The temporary string lives until the call returns, so the view of it stays valid.
void Logger::captureException(const std::exception_ptr& error, std::string_view stackTrace) {
  captureException(std::string_view(errorText(error)), stackTrace);
}

void Logger::captureErrorMessage(std::string_view text) {
  try {
    std::string stack = currentStackTrace();
    std::string line(kErrorBanner);
    line.append(text).append("\n").append(stack);
    error(line);
    // One pointer serves both calls, so the attachments are cleared on the client that got the
    // report even if another is set in between.
    auto client = crashReportClient();
    client->captureException(text, stack, true);
    client->clearAttachments();
  } catch (...) {
  }
}

void Logger::setSink(Sink sink) {
  std::lock_guard lock(state().mutex);
  state().sink = std::move(sink);
}

// Returns a shared copy, so the client is used outside the lock and outlives a replacement made
// during a report.
std::shared_ptr<CrashReportClient> Logger::crashReportClient() {
  std::lock_guard lock(state().mutex);
  return state().client;
}

void Logger::setCrashReportClient(std::shared_ptr<CrashReportClient> client) {
  if (!client) client = std::make_shared<CrashReportClient>();
  std::lock_guard lock(state().mutex);
  state().client = std::move(client);
}

// For "folivra::Box<folivra::Item>" the search for "::" runs backwards from the "<" and leaves
// "Box<folivra::Item>". A name that cannot be demangled is used as it came. The demangler
// allocates with malloc, hence the deleter free.
std::string readableTypeName(const char* mangledName) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> demangled(
      abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangledName;
  // Drop the namespaces of the class itself, not those of template arguments.
  auto templateStart = name.find('<');
  auto lastScope = name.rfind("::", templateStart);
  if (lastScope != std::string::npos) name.erase(0, lastScope + 2);
  return name;
}

void Logging::logDebug(std::string_view text) const {
  // Checked here as well, because working out the tag demangles a name on each call.
  if (!Logger::isEnabled(LogLevel::debug)) return;
  Logger::debug(text, logTag());
}

void Logging::logWarn(std::string_view text) const { Logger::warn(text, logTag()); }

void Logging::logError(std::string_view text) const {
  Logger::captureException(GenericError(std::string(text)), currentStackTrace());
}

// typeid of a polymorphic object gives its dynamic type, so subclasses are tagged with their own
// name.
std::string Logging::logTag() const { return readableTypeName(typeid(*this).name()); }

}  // namespace folivra
