/*
 * Keeps the recent documents in memory and reports changes to the host by message. Inserted tabs
 * reach add, while all reads the host's list and merges it behind what was added before. Changes
 * apply here first and their messages are sent without waiting for a reply; add does not notify
 * listeners, while remove and clear do.
 */
#include "history.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "base/src/stack_trace.h"
#include "window_tabs.h"

namespace folivra {

using nlohmann::json;

// visitedAt is checked but not kept. Both checks throw into the function's own catch, so a
// malformed entry costs that one item and not the whole load.
std::optional<HistoryItem> HistoryItem::fromJSON(const json& map) {
  try {
    auto visitedAt = map.find("visitedAt");
    if (visitedAt == map.end() || !visitedAt->is_number_integer()) {
      throw TypeError("\"visitedAt\" of a history item is not an integer");
    }
    auto url = map.find("url");
    if (url == map.end() || !url->is_string()) throw TypeError("\"url\" of a history item is not a string");
    return HistoryItem(url->get<std::string>());
  } catch (const std::exception& error) {
    Logger::captureException(error, currentStackTrace());
    return std::nullopt;
  }
}

std::string HistoryItem::name() const {
  auto slash = url_.find_last_of('/');
  return slash == std::string::npos ? url_ : url_.substr(slash + 1);
}

HistoryManager::HistoryManager(Channel& channel, WindowTabModel& tabs) : channel_(channel) {
  tabEvents_ = tabs.events().listen([this](const WindowTabEvent& event) {
    if (event.kind != WindowTabEvent::Kind::insert) return;
    for (const auto& tab : event.tabs) {
      std::optional<std::string> url = tab ? tab->workspaceDocumentURL() : std::nullopt;
      if (url && !url->empty()) add(*url);
    }
  });
}

HistoryManager::~HistoryManager() = default;

bool HistoryManager::contains(const std::string& url) const {
  return std::any_of(items_.begin(), items_.end(), [&](const HistoryItem& item) { return item.url() == url; });
}

void HistoryManager::add(const std::string& url) {
  // Erasing first keeps each URL unique: adding c to [a, b, c] gives [c, a, b].
  std::erase_if(items_, [&](const HistoryItem& item) { return item.url() == url; });
  items_.insert(items_.begin(), HistoryItem(url));
  ui::unawaited(channel_.send(json{{"_name", "/History.Add"}, {"url", url}}), "/History.Add");
}

ui::Future<const HistoryManager::Items*> HistoryManager::all() {
  if (!loaded_) {
    std::weak_ptr<int> alive = lifetime_;
    json request = json::object();
    request["_name"] = "/History.Load";
    NativeMessagePtr reply = co_await channel_.send(std::move(request));
    // The manager may be destroyed while the reply is pending. The weak pointer was taken before
    // the wait and lives in the coroutine, so it can be tested before a member is touched.
    if (alive.expired()) throw std::logic_error("the history was disposed while it loaded");
    const json& items = (*reply)["items"];
    if (items.is_array()) {
      for (const json& entry : items) {
        if (!entry.is_object()) continue;
        std::optional<HistoryItem> item = HistoryItem::fromJSON(entry);
        // Entries already here keep their place: with [b] added before the load, a reply of [a, b,
        // c] gives [b, a, c].
        if (item && !contains(item->url())) items_.push_back(std::move(*item));
      }
    }
    loaded_ = true;
  }
  co_return &items_;
}

void HistoryManager::remove(const std::string& url) {
  const bool removed = std::erase_if(items_, [&](const HistoryItem& item) { return item.url() == url; }) > 0;
  // The host is told even when the URL is not in this list, which may not have been loaded yet.
  ui::unawaited(channel_.send(json{{"_name", "/History.Remove"}, {"url", url}}), "/History.Remove");
  // A shown list drops the document now, not when it is next built.
  if (removed) notifyListeners();
}

void HistoryManager::clear() {
  const bool emptied = !items_.empty();
  items_.clear();
  ui::unawaited(channel_.send(json{{"_name", "/History.Clear"}}), "/History.Clear");
  // Every shown list empties with it, not only the one whose bin was used.
  if (emptied) notifyListeners();
}

}  // namespace folivra
