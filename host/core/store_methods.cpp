/*
 * Translates parsed requests into calls on the stores and the system facts, and wraps what comes
 * back in a JSON object. Methods that only change something answer with an empty object. Errors
 * are not caught here: a bad member or a failing store throws through to the caller.
 */
#include "host/core/store_methods.h"

#include <nlohmann/json.hpp>

#include "host/core/config_store.h"
#include "host/core/history_store.h"
#include "host/core/system_facts.h"

namespace gui {

using nlohmann::json;

namespace {

std::string TextMember(const json& request, const char* key) { return request.at(key).get<std::string>(); }

}  // namespace

json ConfigLoad(ConfigStore& stores, const json& request) {
  return {{"values", stores.Load(TextMember(request, "name"))}};
}

json ConfigUpdate(ConfigStore& stores, const json& request) {
  const auto name = TextMember(request, "name");
  // The form follows the presence of "key", whatever its value.
  if (request.contains("key")) {
    // The presence is asked first because [] on a const object must not be used with a missing
    // key.
    const auto value = request.contains("value") ? request["value"] : json();
    stores.SetValue(name, TextMember(request, "key"), value);
  } else {
    // A request with neither "key" nor "values" throws here, before the store is changed.
    stores.Merge(name, request.at("values"));
  }
  return json::object();
}

json ConfigDelete(ConfigStore& stores, const json& request) {
  stores.Remove(TextMember(request, "name"));
  return json::object();
}

json SetLastPDFDocumentURL(ConfigStore& stores, const json& request) {
  stores.SetValue("state", "lastPDFDocumentURL", TextMember(request, "url"));
  return json::object();
}

// The request is unused, but the parameter keeps the signature equal to the other history methods,
// so that one function pointer type fits them all.
json HistoryLoad(HistoryStore& history, const json&) { return {{"items", history.LoadItems()}}; }

json HistoryAdd(HistoryStore& history, const json& request) {
  history.Add(TextMember(request, "url"));
  return json::object();
}

json HistoryClear(HistoryStore& history, const json&) {
  history.Clear();
  return json::object();
}

json HistoryRemove(HistoryStore& history, const json& request) {
  history.Remove(TextMember(request, "url"));
  return json::object();
}

json GetAvailableFontFamilies(SystemFacts& facts, const json&) {
  return {{"families", facts.AvailableFontFamilies()}};
}

}  // namespace gui
