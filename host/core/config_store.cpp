#include "host/core/config_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/core/json_text.h"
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

// The temporary of an atomic write of a store file: "<name>.json", the
// file system's marker and six letters or digits.
bool IsWriteTemporary(std::string_view name) {
  constexpr std::size_t kSuffix = 6;
  if (name.size() <= kSuffix) return false;
  const auto stem = name.substr(0, name.size() - kSuffix);
  const auto suffix = name.substr(name.size() - kSuffix);
  const std::string ending = ".json" + std::string(kWriteTemporaryMarker);
  return stem.size() > ending.size() && stem.ends_with(ending) &&
         std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c); });
}

}  // namespace

std::string StoreFileText(const json& value) {
  // Replacing bad UTF-8 keeps a store writable whatever its strings hold.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

ConfigStore::ConfigStore(FileSystem& files)
    : files_(files), runStart_(std::filesystem::file_time_type::clock::now()) {}

const std::string& ConfigStore::folder() {
  std::call_once(folderOnce_, [this] {
    const auto configDir = files_.configDir();
    // Without a settings folder the stores lie beside the program itself.
    folder_ = configDir.empty() ? files_.executableDir()
                                : (std::filesystem::path(configDir) / ProductIdentifier()).string();
    // The stores say what the user read and where: the settings folder is
    // the user's alone. The program's own folder is left as it is.
    if (configDir.empty()) {
      files_.createDirectories(folder_);
    } else {
      files_.createPrivateDirectories(folder_);
    }
    RemoveLeftoverTemporaries();
  });
  return folder_;
}

// Another copy of the program may be writing beside this one, a write that
// began just before this run included, so only temporaries well older than
// this run go.
void ConfigStore::RemoveLeftoverTemporaries() {
  const auto cutoff = runStart_ - kLeftoverAge;
  for (const FolderEntry& entry : files_.listFiles(folder_)) {
    if (IsWriteTemporary(entry.name) && entry.modified < cutoff)
      files_.remove((std::filesystem::path(folder_) / entry.name).string());
  }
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
  auto value = ParseFileJson(*text);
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
  const WriteResult result = files_.writeAtomically(path, StoreFileText(value));
  if (!result) std::fprintf(stderr, "Folivra: the store %s was not written: %s\n", path.c_str(), result.error.c_str());
  return result.written;
}

}  // namespace gui
