#include "host/core/history_store.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "host/core/config_store.h"

namespace gui {

using nlohmann::json;

namespace {

constexpr std::string_view kStore = "history";
constexpr std::string_view kItems = "items";

bool IsValidEntry(const json& entry) {
  // An entry without a text URL could be neither compared nor opened.
  return entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
         entry.contains("visitedAt");
}

}  // namespace

HistoryStore::HistoryStore(ConfigStore& stores, Clock now) : stores_(stores), now_(std::move(now)) {}

std::int64_t HistoryStore::SystemClockMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

json HistoryStore::LoadItems() {
  const auto stored = stores_.Load(kStore);
  auto items = json::array();
  if (!stored.is_object() || !stored.contains(kItems) || !stored[kItems].is_array()) return items;
  // A list beyond the limit (written by hand or by another program) is cut
  // here too: every reader, the start page above all, gets at most the
  // newest kMaxItems.
  for (const auto& entry : stored[kItems]) {
    if (items.size() == kMaxItems) break;
    if (IsValidEntry(entry)) items.push_back(entry);
  }
  return items;
}

void HistoryStore::Add(const std::string& url) {
  auto items = LoadItems();
  for (auto entry = items.begin(); entry != items.end(); ++entry) {
    if ((*entry)["url"] == url) {
      items.erase(entry);
      break;
    }
  }
  items.insert(items.begin(), json{{"url", url}, {"visitedAt", now_()}});
  while (items.size() > kMaxItems) items.erase(items.end() - 1);
  stores_.SetValue(kStore, kItems, items);
}

void HistoryStore::Remove(const std::string& url) {
  auto items = LoadItems();
  const auto before = items.size();
  for (auto entry = items.begin(); entry != items.end();) {
    entry = (*entry)["url"] == url ? items.erase(entry) : entry + 1;
  }
  if (items.size() != before) stores_.SetValue(kStore, kItems, items);
}

void HistoryStore::Clear() { stores_.SetValue(kStore, kItems, json::array()); }

}  // namespace gui
