/*
 * Turns the review counters into a JSON object, with absent times and texts written as null rather
 * than left out.
 */
#include "review_prompt_policy.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

namespace folivra {

using nlohmann::json;

namespace {

json isoTime(const std::optional<ReviewPromptState::Time>& time) {
  if (!time) return nullptr;
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time->time_since_epoch()).count();
  // Integer division rounds towards zero, so a negative remainder needs one second less, and the
  // fraction below is wrapped into 0 to 999. For -1 ms the second is -1 and the fraction 999,
  // giving 1969-12-31T23:59:59.999Z.
  auto seconds = static_cast<std::time_t>(millis / 1000 - (millis % 1000 < 0 ? 1 : 0));
  int fraction = static_cast<int>((millis % 1000 + 1000) % 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
  return text;
}

// A default-constructed json is null, which stands for the absent text.
json optionalText(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

}  // namespace

json ReviewPromptState::toJson() const {
  return json{{"installedAt", isoTime(installedAt)},
              {"sessions", sessions},
              {"documentsOpened", documentsOpened},
              {"lastSeenVersion", optionalText(lastSeenVersion)},
              {"sessionsSinceUpgrade", sessionsSinceUpgrade},
              {"lastRequestedAt", isoTime(lastRequestedAt)},
              {"lastRequestedVersion", optionalText(lastRequestedVersion)},
              {"lastFeedbackAt", isoTime(lastFeedbackAt)}};
}

}  // namespace folivra
