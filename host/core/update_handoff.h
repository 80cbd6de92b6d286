#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gui {

class FileSystem;
class MainThreadDispatcher;
class Process;
class Updater;
class WindowManager;

// The updater program beside the host, and the name of its copy in the
// host's private temporary folder, followed by the host's process id.
inline constexpr std::string_view kUpdaterProgram = "folivra_updater";
inline constexpr std::string_view kUpdaterCopyPrefix = "Folivra-updater-";

// The release as three numbers of 0..65535 ("5.1.21"), "0.0.0" when the text
// is not that.
std::string VersionTextOf(std::string_view version);
// The build number after the "+" of a product version ("5.1.21+50128" gives
// "50128"), "0" when the product version is not a release and a number.
std::string BuildVersionOf(std::string_view productVersion);
// Of this build's version constants.
std::string GetVersionText();
std::string GetBuildVersion();

// The part of a path before its last "\" or "/"; "" when it has neither.
std::string DirectoryOf(std::string_view path);

// The updater copy's name for a process id: "Folivra-updater-4242".
std::string UpdaterCopyName(int processId);
// What starts the updater copy: the copy, "--apply-update", the installer,
// the program folder and the host's process id, each an argument of its own.
std::vector<std::string> UpdaterArguments(const std::string& copyPath, const std::string& installerPath,
                                          const std::string& programFolder, int processId);

// Hands a downloaded installer to the updater program. The updater replaces
// the program's files, so a copy of it runs from the host's private
// temporary folder; the next start deletes such copies.
class UpdateHandOff {
 public:
  struct Services {
    FileSystem& files;
    Process& process;
    Updater& updater;
    MainThreadDispatcher& mainThread;
    WindowManager& windows;
  };

  explicit UpdateHandOff(Services services) : services_(services) {}

  // Before the event loop: deletes the copies that earlier runs left and
  // sets the update framework up.
  void SetUpUpdates();
  // After the event loop.
  void CleanUpUpdates();
  // Copies the updater under a name that nobody has taken and starts the
  // copy: 1 when it runs, -1 when not, with no copy left behind. An existing
  // file of that name is never written to or run.
  int RunInstaller(const std::string& installerPath);
  // Asks the application to close its window, as the close button does. Any
  // thread may ask.
  void RequestShutdown();

 private:
  Services services_;
};

}  // namespace gui
