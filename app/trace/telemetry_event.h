#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace folivra {

enum class TelemetryEvent { appLaunched, featureUsed, usageTime };

// The name the events service knows: "app_launched", "feature_used",
// "usage_time".
std::string_view wireName(TelemetryEvent event);
// "TelemetryEvent.appLaunched".
std::string toString(TelemetryEvent event);

// What goes out besides the event itself.
struct TelemetryFacts {
  std::string appCode;
  std::string installId;
  std::string appVersion;
  std::string build;
  std::string osVersion;  // "" when it cannot be read
  std::string locale;     // a language tag such as "en-US"; "" when unknown
};

// The POST body of one event; every value is a text. A source that is not
// made of a to z, 0 to 9 and "_" is left out, and the detail is cut to its
// first 300 characters.
nlohmann::json telemetryRecord(TelemetryEvent event, const TelemetryFacts& facts,
                               const std::optional<std::string>& detail, const std::optional<std::string>& source,
                               const std::optional<std::int64_t>& value);

}  // namespace folivra
