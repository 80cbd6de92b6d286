#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/src/storage.h"
#include "pdf/src/attribute.h"
#include "pdf/src/element_type.h"
#include "ui/foundation/change_notifier.h"
#include "ui/foundation/future.h"

namespace folivra {

class Channel;

// The defaults new elements of one domain take, per kind, kept in a store:
// under "@" the values every kind of the domain shares, under a kind's
// engine type that kind's own values, which win over "@". A kind's map that
// the host has stored replaces the preset map of that kind whole. Until the
// store has loaded every kind reads as having no defaults. Listeners hear
// every change of the store. Loop thread only.
class ElementPrefs : public ui::ChangeNotifier {
 public:
  static constexpr const char* kCommonKey = "@";

  // `channel` must outlive the preferences.
  ElementPrefs(Channel& channel, nlohmann::json fallback, std::string storeName, nlohmann::json presets);
  ~ElementPrefs() override;

  bool loaded() const { return storage_.isLoaded(); }
  ui::Future<void> ensureLoaded();

  // "@" with the kind's own values laid over it; empty before the load.
  nlohmann::json getValuesForType(const ElementType& kind) const;
  // Null when the kind has no such value.
  nlohmann::json getValue(const ElementType& kind, const std::string& key) const;
  bool hasValue(const ElementType& kind, const std::string& key) const;
  // Writes the value into the kind's own map and always announces the
  // change, an equal value too: the host gets the whole map again and the
  // listeners hear it. `value` must not be null.
  void setValue(const ElementType& kind, const std::string& key, nlohmann::json value);

  // An attribute set over the kind's stored defaults: writing one of its
  // attributes writes the default.
  virtual std::unique_ptr<AttributeSet> getAttributes(const ElementTypePtr& kind) = 0;

 protected:
  // The source that reads and writes the kind's defaults.
  PropSource sourceFor(const ElementTypePtr& kind);

 private:
  Storage storage_;
  ui::ListenerId storageListener_{};
};

}  // namespace folivra
