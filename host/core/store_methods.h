#pragma once

#include <nlohmann/json_fwd.hpp>

namespace gui {

class ConfigStore;
class HistoryStore;
class SystemFacts;

// The window channel's methods of the stores and of the font list. Each takes
// the parsed request and gives the reply's members. A request member that is
// missing or of the wrong type throws the JSON library's error; a store name
// that is not a plain name throws std::invalid_argument.

// "/Config.Load" {"name"}: {"values": the store's value}.
nlohmann::json ConfigLoad(ConfigStore& stores, const nlohmann::json& request);
// "/Config.Update" {"name", "key", "value" (absent counts as null)} sets one
// member; without "key", {"name", "values"} merges.
nlohmann::json ConfigUpdate(ConfigStore& stores, const nlohmann::json& request);
// "/Config.Delete" {"name"}.
nlohmann::json ConfigDelete(ConfigStore& stores, const nlohmann::json& request);
// "/Sentry.SetLastPDFDocumentURL" {"url"}: kept under "lastPDFDocumentURL" in
// the store "state".
nlohmann::json SetLastPDFDocumentURL(ConfigStore& stores, const nlohmann::json& request);

// "/History.Load": {"items": [...]}.
nlohmann::json HistoryLoad(HistoryStore& history, const nlohmann::json& request);
// "/History.Add" {"url"}.
nlohmann::json HistoryAdd(HistoryStore& history, const nlohmann::json& request);
// "/History.Clear".
nlohmann::json HistoryClear(HistoryStore& history, const nlohmann::json& request);
// "/History.Remove" {"url"}.
nlohmann::json HistoryRemove(HistoryStore& history, const nlohmann::json& request);

// "/GetAvailableFontFamilies": {"families": [...]}.
nlohmann::json GetAvailableFontFamilies(SystemFacts& facts, const nlohmann::json& request);

}  // namespace gui
