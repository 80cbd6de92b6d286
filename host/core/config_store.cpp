#include "host/core/config_store.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/core/system_facts.h"
#include "host/os/file_system.h"

namespace gui {

using nlohmann::json;

namespace {

// A name that can be used as a file name as it stands, inside the folder.
bool IsPlainStoreName(std::string_view name) {
  return !name.empty() && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
}

}  // namespace

std::string StoreFileText(const json& value) {
  // Replacing bad UTF-8 keeps a store writable whatever its strings hold.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

ConfigStore::ConfigStore(FileSystem& files) : files_(files) {}

const std::string& ConfigStore::folder() {
  std::call_once(folderOnce_, [this] {
    const auto configDir = files_.configDir();
    // Without a settings folder the stores lie beside the program itself.
    folder_ = configDir.empty() ? files_.executableDir()
                                : (std::filesystem::path(configDir) / ProductIdentifier()).string();
    files_.createDirectories(folder_);
  });
  return folder_;
}

std::string ConfigStore::PathOf(std::string_view name) {
  if (!IsPlainStoreName(name)) throw std::invalid_argument("not a plain store name: " + std::string(name));
  return (std::filesystem::path(folder()) / (std::string(name) + ".json")).string();
}

bool ConfigStore::Exists(std::string_view name) { return files_.exists(PathOf(name)); }

json ConfigStore::Load(std::string_view name) { return ReadFile(PathOf(name)); }

json ConfigStore::ReadFile(const std::string& path) {
  const auto text = files_.read(path);
  if (!text || text->empty()) return json::object();
  auto value = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? json::object() : value;
}

json ConfigStore::LoadObject(const std::string& path) {
  auto value = ReadFile(path);
  // A store of another kind is replaced rather than failing the change.
  return value.is_object() ? value : json::object();
}

void ConfigStore::SetValue(std::string_view name, std::string_view key, const json& value) {
  const auto path = PathOf(name);
  auto stored = LoadObject(path);
  stored[std::string(key)] = value;
  WriteFile(path, stored);
}

void ConfigStore::Merge(std::string_view name, const json& values) {
  const auto path = PathOf(name);
  auto stored = LoadObject(path);
  // Asking each element for its key refuses arrays with elements and scalars.
  for (auto member = values.begin(); member != values.end(); ++member) stored[member.key()] = member.value();
  WriteFile(path, stored);
}

void ConfigStore::Remove(std::string_view name) { files_.remove(PathOf(name)); }

bool ConfigStore::WriteFile(const std::string& path, const json& value) {
  return files_.writeAtomically(path, StoreFileText(value));
}

}  // namespace gui
