#pragma once

#include "host/os/file_system.h"

namespace gui {

// Files through POSIX calls.
class LinuxFileSystem : public FileSystem {
 public:
  std::string configDir() override;
  std::string executableDir() override;
  std::string privateTempDir() override;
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

// The user's settings folder after the XDG rules: $XDG_CONFIG_HOME when it is
// an absolute path, else $HOME/.config, else "". Either argument may be null.
std::string UserConfigFolder(const char* xdgConfigHome, const char* home);

// The places the host's private temporary folder may be in, in the order
// tried: $XDG_RUNTIME_DIR when it is an absolute path, then the system's
// temporary folder. `xdgRuntimeDir` may be null.
std::vector<std::string> PrivateTempBases(const char* xdgRuntimeDir, const std::string& systemTemp);

}  // namespace gui
