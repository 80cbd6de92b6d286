#pragma once

namespace gui {

class ConfigStore;
class HistoryStore;
class ServiceTable;
class SystemFacts;

// Puts the stores' methods ("/Config.*", "/History.*") and the font list
// ("/GetAvailableFontFamilies") into the window channel's services.
void AddStoreServices(ServiceTable& services, ConfigStore& stores, HistoryStore& history, SystemFacts& facts);

}  // namespace gui
