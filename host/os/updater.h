#pragma once

#include <functional>
#include <string>

namespace gui {

// The program's own updates: an update framework that checks a feed now and
// then, downloads an installer and hands it back to the host.
class Updater {
 public:
  struct Settings {
    // The running release, as "5.1.21", and its build number, as "50128".
    std::string versionText;
    std::string buildVersion;
    int checkIntervalSeconds = 86400;
    // Hands a downloaded installer to the updater program: 1 when that was
    // started, -1 when not.
    std::function<int(const std::string& installerPath)> runInstaller;
    // The installer needs the program to end. May be called on any thread.
    std::function<void()> requestShutdown;
  };

  virtual ~Updater() = default;

  // Once, before the event loop runs.
  virtual void setUp(Settings settings) = 0;
  // The user's own check, with the framework's windows.
  virtual void checkWithUserInterface() = 0;
  // Once, after the event loop.
  virtual void cleanUp() = 0;
};

}  // namespace gui
