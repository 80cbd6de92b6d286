#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace folivra {

// What a review prompt would decide by: how much and since when the
// application has been used, and when it last asked.
struct ReviewPromptState {
  using Time = std::chrono::system_clock::time_point;

  std::optional<Time> installedAt;
  int sessions = 0;
  int documentsOpened = 0;
  std::optional<std::string> lastSeenVersion;
  int sessionsSinceUpgrade = 0;
  std::optional<Time> lastRequestedAt;
  std::optional<std::string> lastRequestedVersion;
  std::optional<Time> lastFeedbackAt;

  // Every field under its own name; times as ISO 8601 text in universal
  // time, absent values as null.
  nlohmann::json toJson() const;
};

}  // namespace folivra
