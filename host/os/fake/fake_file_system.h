#pragma once

#include <map>
#include <set>

#include "host/os/file_system.h"

namespace gui {

// Files in memory, for tests.
class FakeFileSystem : public FileSystem {
 public:
  std::string configDirectory = "/home/user/.config";
  std::string executableDirectory = "/opt/folivra";
  // "" plays a system without a private temporary folder.
  std::string privateTemporaryDirectory = "/run/user/1000/folivra-1000/host";
  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  std::set<std::string> privateDirectories;  // also in `directories`
  // Files that exist but may not be written.
  std::set<std::string> readOnly;
  // Files made as programs the user may run.
  std::set<std::string> programs;
  // Every write fails with this error when it is not empty.
  std::string writeError;
  // When each file was last changed; a file not listed here counts as
  // changed now.
  std::map<std::string, std::filesystem::file_time_type> modified;

  std::string configDir() override { return configDirectory; }
  std::string executableDir() override { return executableDirectory; }
  std::string privateTempDir() override { return privateTemporaryDirectory; }
  bool exists(const std::string& path) override;
  bool isWritable(const std::string& path) override;
  std::optional<std::string> read(const std::string& path) override;
  WriteResult writeAtomically(const std::string& path, std::string_view bytes) override;
  NewFile createNew(const std::string& path, std::string_view bytes) override;
  NewFile createNewProgram(const std::string& path, std::string_view bytes) override;
  void remove(const std::string& path) override;
  void createDirectories(const std::string& path) override;
  void createPrivateDirectories(const std::string& path) override;
  std::vector<FolderEntry> listFiles(const std::string& folder) override;
};

}  // namespace gui
