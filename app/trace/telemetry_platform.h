#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "ui/foundation/future.h"

namespace folivra {

// What telemetry takes from the platform; tests put a fake in its place.
class TelemetryPlatform {
 public:
  virtual ~TelemetryPlatform() = default;

  // None when the variable is not set.
  virtual std::optional<std::string> environmentVariable(const std::string& name) const = 0;
  // The operating system's version text; "" when it cannot be read.
  virtual std::string osVersion() const = 0;
  // The current locale as a language tag ("en-US"); "" when unknown.
  virtual std::string localeTag() const = 0;
  // POSTs `jsonBody` with the content type "application/json" without
  // blocking the loop thread. Completes with the HTTP status, or fails on a
  // network error, a non-HTTP(S) address, or no answer within `timeout`.
  virtual ui::Future<int> postJSON(const std::string& url, const std::string& jsonBody,
                                   std::chrono::milliseconds timeout) = 0;
};

// The platform of the program: the process environment, Qt's system facts
// and its network access, on the loop thread's Qt event loop.
std::shared_ptr<TelemetryPlatform> makeQtTelemetryPlatform();

}  // namespace folivra
