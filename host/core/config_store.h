#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace gui {

class FileSystem;

// The persisted stores: one JSON file per store, named after the store, in the
// user's settings folder. Nothing is kept in memory but the folder: every
// operation reads the file afresh and every change writes the whole file back.
// Store names come from the application and become file names, so only plain
// names are taken: a name with a path separator or ".." is refused with
// std::invalid_argument. A write that fails is logged on standard error and
// keeps the earlier content. Temporaries that a write cut short by the end of
// an earlier run left in the folder are removed on first use, once they are
// kLeftoverAge older than this store.
class ConfigStore {
 public:
  // How much older than this run a temporary must be to count as left over:
  // far longer than any write takes.
  static constexpr std::chrono::minutes kLeftoverAge{10};

  explicit ConfigStore(FileSystem& files);

  // The store's file; works out and creates the folder on first use.
  std::string PathOf(std::string_view name);
  bool Exists(std::string_view name);
  // The store's value; a missing, empty or unparsable file gives an empty
  // object, and so does one nested too deeply to be handled safely.
  nlohmann::json Load(std::string_view name);
  nlohmann::json ReadFile(const std::string& path);
  // Sets one member of the stored object. A store that holds no object is
  // taken as an empty one. A null value is stored as null.
  void SetValue(std::string_view name, std::string_view key, const nlohmann::json& value);
  // Sets each member of `values` (top level only). Null or an empty array count
  // as no members; other values that are not objects throw the JSON library's
  // error before anything is written.
  void Merge(std::string_view name, const nlohmann::json& values);
  void Remove(std::string_view name);
  // Writes the value whole; a failed write keeps the earlier content.
  bool WriteFile(const std::string& path, const nlohmann::json& value);

 private:
  const std::string& folder();
  void RemoveLeftoverTemporaries();
  nlohmann::json LoadObject(const std::string& path);

  FileSystem& files_;
  // Files changed before this belong to earlier runs.
  std::filesystem::file_time_type runStart_;
  std::once_flag folderOnce_;
  std::string folder_;
};

// The form of a store file: indented by two blanks, members in ascending byte
// order of their keys, non-ASCII characters as they are, no final line break.
std::string StoreFileText(const nlohmann::json& value);

}  // namespace gui
