#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/load_once.h"
#include "base/src/logger.h"
#include "base/src/native_message.h"

namespace folivra {

class Channel;

// A named key/value store that the host keeps as a JSON file: loaded once
// with "/Config.Load", every change written back with "/Config.Update" on the
// window channel (not awaited). Stores: "prefs", "traces", "telemetry",
// "searchHistory", "signatures", "annotationPrefs", "contentPrefs".
class Storage : public LoadOnce, public Logging {
 public:
  // The map starts as `values` (then the store counts as loaded and never
  // asks the host), else as `defaults`, which the host's values are laid
  // over on load. Listens to `channel`; a store that outlives its channel
  // (a process-wide object after the window went) stays silent.
  Storage(Channel& channel, std::string name, std::optional<nlohmann::json> defaults = std::nullopt,
          std::optional<nlohmann::json> values = std::nullopt);
  ~Storage() override;

  const std::string& name() const { return name_; }
  const nlohmann::json& values() const { return values_; }

  // The value, or null when the key is absent.
  const nlohmann::json& operator[](std::string_view key) const;
  // The value when it is a T, else `defaultValue` (see jsonGet).
  template <class T>
  T get(std::string_view key, T defaultValue) const {
    return jsonGet<T>(values_, key, std::move(defaultValue));
  }
  // A key stored with null counts as present.
  bool contains(std::string_view key) const;

  // Null removes the key; a value equal to the current one changes nothing.
  void set(std::string_view key, nlohmann::json value);
  void remove(std::string_view key);
  // Sends the key's current value to the host and notifies listeners; for
  // callers that changed a nested value in place.
  void keyDidChange(std::string_view key);

 protected:
  ui::Future<void> loadImpl() override;

 private:
  void onMessage(const NativeMessagePtr& message);

  Channel& channel_;
  std::weak_ptr<const void> channelAlive_;
  std::string name_;
  nlohmann::json values_;
  ui::ListenerId listenerId_;
};

}  // namespace folivra
