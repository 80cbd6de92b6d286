/*
 * Keeps a JSON object in memory in step with the host's copy. Local changes pass through
 * keyDidChange, which sends the key's value and notifies listeners, while the host's changes
 * arrive in onMessage and go straight into the map. The channel is held by reference, so its
 * lifetime token is checked before each use after construction.
 */
#include "base/src/storage.h"

#include "base/src/channel.h"

namespace folivra {

using nlohmann::json;

Storage::Storage(Channel& channel, std::string name, std::optional<json> defaults, std::optional<json> values)
    : LoadOnce(values.has_value()),
      channel_(channel),
      channelAlive_(channel.lifetimeToken()),
      name_(std::move(name)),
      values_(values ? std::move(*values) : defaults ? std::move(*defaults) : json::object()) {
  // An array or a number is replaced, because indexing it by a string key would throw.
  if (!values_.is_object()) values_ = json::object();
  listenerId_ = channel_.addListener([this](const NativeMessagePtr& message) { onMessage(message); });
}

Storage::~Storage() {
  if (!channelAlive_.expired()) channel_.removeListener(listenerId_);
}

const json& Storage::operator[](std::string_view key) const {
  // Static, so that the returned reference stays valid after the call.
  static const json null;
  auto it = values_.find(key);
  if (it != values_.end()) return *it;
  if (Logger::isEnabled(LogLevel::debug)) Logger::debug("[Config][" + name_ + "] Not Found Key: " + std::string(key));
  return null;
}

bool Storage::contains(std::string_view key) const { return values_.find(key) != values_.end(); }

void Storage::set(std::string_view key, json value) {
  if (value.is_null()) {
    remove(key);
    return;
  }
  auto it = values_.find(key);
  if (it != values_.end() && *it == value) return;
  values_[std::string(key)] = std::move(value);
  keyDidChange(key);
}

void Storage::remove(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  keyDidChange(key);
}

void Storage::keyDidChange(std::string_view key) {
  auto it = values_.find(key);
  // A removed key is no longer found and goes out with a null value, so remove erases before it
  // calls this.
  json update{{"_name", "/Config.Update"}, {"name", name_}, {"key", key}, {"value", it == values_.end() ? json() : *it}};
  if (!channelAlive_.expired()) ui::unawaited(channel_.send(std::move(update)), "/Config.Update");
  notifyListeners();
}

ui::Future<void> Storage::loadImpl() {
  // Taken before the wait, during which the store may be destroyed; no member may be touched
  // afterwards until the token is checked.
  std::weak_ptr<int> alive = lifetimeToken();
  // A store that outlived its window's channel keeps its defaults.
  if (channelAlive_.expired()) co_return;
  json request = json::object();
  request["_name"] = "/Config.Load";
  request["name"] = name_;
  NativeMessagePtr reply = co_await channel_.send(std::move(request));
  if (alive.expired()) co_return;
  // A reply without "values", such as the empty message, reads as null here and leaves the
  // defaults in place. The reference points into `reply`, which has to stay alive through the
  // loop.
  const json& loaded = (*reply)["values"];
  if (!loaded.is_object()) co_return;
  // Laid over the defaults quietly: ensureLoaded notifies once it is done.
  for (const auto& [key, value] : loaded.items()) values_[key] = value;
}

void Storage::onMessage(const NativeMessagePtr& message) {
  const NativeMessage& update = *message;
  // Updates that carry another store's name are skipped. One without "value" stores null.
  if (update["_name"] != "/Config.Update" || update["name"] != name_ || !update.contains("key")) return;
  if (!update["key"].is_string()) return;
  // The host's own change: taken as it is, null included, without echo.
  values_[update["key"].get<std::string>()] = update["value"];
}

}  // namespace folivra
