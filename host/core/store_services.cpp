/*
 * Registers the store, history and font methods under their channel names. Each entry is a small
 * lambda that binds the object its method works on, so the table can call them all with the
 * request alone. The objects are held by reference and must outlive the table's use of these
 * entries.
 */
#include "host/core/store_services.h"

#include "host/core/store_methods.h"
#include "host/core/window_service.h"

namespace gui {

using nlohmann::json;

void AddStoreServices(ServiceTable& services, ConfigStore& stores, HistoryStore& history,
                      SystemFacts& facts) {
  using StoreMethod = json (*)(ConfigStore&, const json&);
  for (const auto& [name, method] : {std::pair<const char*, StoreMethod>{"/Config.Load", ConfigLoad},
                                     {"/Config.Update", ConfigUpdate},
                                     {"/Config.Delete", ConfigDelete}}) {
    // The method pointer is captured by value, since the list it comes from is gone after the
    // loop.
    services.AddImmediate(name, [&stores, method](const json& request) { return method(stores, request); });
  }
  using HistoryMethod = json (*)(HistoryStore&, const json&);
  // Only the first pair spells out its type; the braced ones after it take theirs from it.
  for (const auto& [name, method] : {std::pair<const char*, HistoryMethod>{"/History.Load", HistoryLoad},
                                     {"/History.Add", HistoryAdd},
                                     {"/History.Clear", HistoryClear},
                                     {"/History.Remove", HistoryRemove}}) {
    services.AddImmediate(name, [&history, method](const json& request) { return method(history, request); });
  }
  services.AddImmediate("/GetAvailableFontFamilies",
                        [&facts](const json& request) { return GetAvailableFontFamilies(facts, request); });
}

}  // namespace gui
