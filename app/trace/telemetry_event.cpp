#include "trace/telemetry_event.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "ui/foundation/utf.h"

namespace folivra {

namespace {

constexpr std::size_t kMaxDetailLength = 300;

struct EventNames {
  std::string_view member;
  std::string_view wire;
};

constexpr std::array<EventNames, 3> kEventNames = {{
    {"appLaunched", "app_launched"},
    {"featureUsed", "feature_used"},
    {"usageTime", "usage_time"},
}};

const EventNames& namesOf(TelemetryEvent event) { return kEventNames.at(static_cast<std::size_t>(event)); }

bool isSourceName(const std::string& source) {
  return !source.empty() && std::all_of(source.begin(), source.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The first `count` characters, counted in UTF-16 units as text lengths
// are; a pair of surrogates is never cut in half.
std::string firstCharacters(const std::string& text, std::size_t count) {
  std::u16string units = ui::utf8ToUtf16(text);
  if (units.size() <= count) return text;
  units.resize(count);
  if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) units.pop_back();
  return ui::utf16ToUtf8(units);
}

}  // namespace

std::string_view wireName(TelemetryEvent event) { return namesOf(event).wire; }

std::string toString(TelemetryEvent event) { return "TelemetryEvent." + std::string(namesOf(event).member); }

nlohmann::json telemetryRecord(TelemetryEvent event, const TelemetryFacts& facts,
                               const std::optional<std::string>& detail, const std::optional<std::string>& source,
                               const std::optional<std::int64_t>& value) {
  nlohmann::json record = {
      {"app", facts.appCode},
      {"install_id", facts.installId},
      {"event", wireName(event)},
      {"app_version", facts.appVersion},
      {"build", facts.build},
      {"os_version", facts.osVersion.empty() ? std::string("windows") : facts.osVersion},
      {"locale", facts.locale},
  };
  if (source && isSourceName(*source)) record["source"] = *source;
  if (value) record["value"] = std::to_string(*value);
  if (detail && !detail->empty()) record["detail"] = firstCharacters(*detail, kMaxDetailLength);
  return record;
}

}  // namespace folivra
