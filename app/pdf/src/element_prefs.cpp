/*
 * Keeps per-kind defaults in one store. Construction puts the shared values under the common key
 * of the presets; a read lays a kind's own map over that shared map, and a write goes into the
 * kind's own map alone. The listener set on the store passes its changes on, so a write reaches
 * this object's listeners through the store.
 */
#include "pdf/src/element_prefs.h"

#include <stdexcept>

#include "base/src/channel.h"

namespace folivra {

using nlohmann::json;

namespace {

json withFallback(json presets, json fallback) {
  // Presets that are not an object, null included, start empty, and a common entry already among
  // them is overwritten.
  if (!presets.is_object()) presets = json::object();
  presets[ElementPrefs::kCommonKey] = std::move(fallback);
  return presets;
}

}  // namespace

ElementPrefs::ElementPrefs(Channel& channel, json fallback, std::string storeName, json presets)
    : storage_(channel, std::move(storeName), withFallback(std::move(presets), std::move(fallback))) {
  storageListener_ = storage_.addListener([this] { notifyListeners(); });
}

ElementPrefs::~ElementPrefs() { storage_.removeListener(storageListener_); }

ui::Future<void> ElementPrefs::ensureLoaded() { co_await storage_.ensureLoaded(); }

json ElementPrefs::getValuesForType(const ElementType& kind) const {
  json values = json::object();
  if (!loaded()) return values;
  const json& common = storage_[kCommonKey];
  if (common.is_object()) values = common;
  const json& own = storage_[kind.type];
  // The merge is one level deep: {"a":1,"b":2} under {"b":3} gives {"a":1,"b":3}, while a nested
  // object is replaced whole.
  if (own.is_object()) values.update(own);
  return values;
}

json ElementPrefs::getValue(const ElementType& kind, const std::string& key) const {
  json values = getValuesForType(kind);
  auto found = values.find(key);
  return found == values.end() ? json() : *found;
}

bool ElementPrefs::hasValue(const ElementType& kind, const std::string& key) const {
  return getValuesForType(kind).contains(key);
}

void ElementPrefs::setValue(const ElementType& kind, const std::string& key, json value) {
  if (value.is_null()) throw std::invalid_argument("a default of " + kind.type + " cannot be null: " + key);
  // Starts from the kind's own map, not the merged one, so shared values are not frozen into it
  // and later changes to them still show through.
  json own = storage_[kind.type];
  if (!own.is_object()) own = json::object();
  own[key] = std::move(value);
  // The store skips a map equal to the stored one, yet the change is
  // announced all the same.
  if (storage_[kind.type] == own)
    storage_.keyDidChange(kind.type);
  else
    storage_.set(kind.type, std::move(own));
}

// The callbacks hold a plain pointer to these preferences, so the source must not outlive them;
// the kind is kept alive by the capture.
PropSource ElementPrefs::sourceFor(const ElementTypePtr& kind) {
  return PropSource([this, kind](const std::string& key) { return hasValue(*kind, key); },
                    [this, kind](const std::string& key) { return getValue(*kind, key); },
                    [this, kind](const std::string& key, const json& value) { setValue(*kind, key, value); });
}

}  // namespace folivra
