#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace gui {

class ConfigStore;

// The recently opened documents, newest first, kept under "items" in the store
// "history". Each entry is {"url": text, "visitedAt": microseconds since 1970}.
class HistoryStore {
 public:
  static constexpr std::size_t kMaxItems = 64;
  using Clock = std::function<std::int64_t()>;  // microseconds since 1970 (UTC)

  explicit HistoryStore(ConfigStore& stores, Clock now = SystemClockMicros);

  // The first kMaxItems stored entries that have a text "url" and a
  // "visitedAt", in stored order.
  nlohmann::json LoadItems();
  // Puts the document first with the present time, dropping its earlier entry
  // and the oldest entries beyond the limit.
  void Add(const std::string& url);
  void Clear();
  // Drops every entry of the document (one that could not be opened).
  void Remove(const std::string& url);

  static std::int64_t SystemClockMicros();

 private:
  ConfigStore& stores_;
  Clock now_;
};

}  // namespace gui
