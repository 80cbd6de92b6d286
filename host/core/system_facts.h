#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace gui {

class FileSystem;
class SystemInfo;

// The product's own facts, fixed when the program is built.
std::string ProductIdentifier();
// Major, minor and patch of the product version, joined by ".".
std::string AppVersion();

// Facts about the machine, the user and the program's place on disk that the
// host hands to the application and to the engine. A fact the system cannot
// give is "".
class SystemFacts {
 public:
  SystemFacts(SystemInfo& system, FileSystem& files);

  // Worked out once: a machine id that cannot be had stays "" for the process.
  std::string MachineId();
  std::string UserName();
  // Installed font families, each once, in ascending byte order; vertical
  // writing variants (named with a leading "@") are left out.
  std::vector<std::string> AvailableFontFamilies();
  std::string ExecutableFolder();
  // The engine's data file beside the program.
  std::string EngineDataPath();

 private:
  SystemInfo& system_;
  FileSystem& files_;
  std::once_flag machineIdOnce_;
  std::string machineId_;
};

}  // namespace gui
