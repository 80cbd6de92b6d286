/*
 * Keeps one process-wide sink for the texts' warnings in a function-local static, created on first
 * use; a warning goes to that sink or, while it is empty, to standard error.
 */
#include "l10n/localization_log.h"

#include <iostream>
#include <utility>

namespace folivra {
namespace {

LocalizationWarningSink& currentSink() {
  static LocalizationWarningSink sink;
  return sink;
}

}  // namespace

LocalizationWarningSink setLocalizationWarningSink(LocalizationWarningSink sink) {
  return std::exchange(currentSink(), std::move(sink));
}

void logLocalizationWarning(std::string_view tag, std::string_view message) {
  if (const auto& sink = currentSink()) {
    sink(tag, message);
    return;
  }
  std::cerr << '[' << tag << "] [WARN] " << message << '\n';
}

}  // namespace folivra
