/*
 * Holds the search texts in memory and writes the whole list back to the store after a change.
 * Adding and clearing first await the one shared load, then edit the list and save it. Because a
 * coroutine may resume after the manager is destroyed, each takes a weak reference to the lifetime
 * token before suspending and checks it before touching members again.
 */
#include "search_history.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/src/channel.h"
#include "system.h"

namespace folivra {

using nlohmann::json;

namespace {

std::unique_ptr<SearchHistoryManager>& theManager() {
  static std::unique_ptr<SearchHistoryManager> manager;
  return manager;
}

const std::logic_error kDisposed("the search history was disposed while it loaded");

}  // namespace

SearchHistoryManager& SearchHistoryManager::instance() {
  auto& manager = theManager();
  if (!manager) manager = std::make_unique<SearchHistoryManager>(System::instance().channel());
  return *manager;
}

void SearchHistoryManager::resetForTesting() { theManager().reset(); }

SearchHistoryManager::SearchHistoryManager(Channel& channel) : store_(channel, "searchHistory") {}

SearchHistoryManager::~SearchHistoryManager() = default;

ui::Future<void> SearchHistoryManager::ensureLoaded() {
  // The future is kept after it completes, so later calls do not start a second load.
  if (!loading_.isValid()) loading_ = load();
  return loading_;
}

ui::Future<void> SearchHistoryManager::load() {
  std::weak_ptr<int> alive = lifetime_;
  co_await store_.ensureLoaded();
  if (alive.expired()) throw kDisposed;
  data_.clear();
  const json& stored = store_["data"];
  // Anything but an array leaves the list empty.
  if (stored.is_array()) {
    for (const json& text : stored) {
      if (text.is_string()) data_.push_back(text.get<std::string>());
    }
  }
  notifyListeners();
}

ui::Future<void> SearchHistoryManager::add(std::string text) {
  std::weak_ptr<int> alive = lifetime_;
  co_await ensureLoaded();
  if (alive.expired()) throw kDisposed;
  // Removing the text first keeps it unique: adding b to [a, b, c] gives [b, a, c].
  std::erase(data_, text);
  data_.insert(data_.begin(), std::move(text));
  store();
}

ui::Future<void> SearchHistoryManager::clear() {
  std::weak_ptr<int> alive = lifetime_;
  co_await ensureLoaded();
  if (alive.expired()) throw kDisposed;
  data_.clear();
  store();
}

void SearchHistoryManager::store() { store_.set("data", data_); }

}  // namespace folivra
