#pragma once

#include <QtDBus/QDBusConnection>
#include <memory>

#include "host/os/shell.h"

class QObject;

namespace gui {

class Process;

// The desktop's file handling: the freedesktop opener ("xdg-open") for
// files, and the file manager's "ShowItems" over D-Bus to show a file
// selected, else the opener on its folder. Every program is started with an
// argument vector through the process port.
class LinuxShell final : public Shell {
 public:
  explicit LinuxShell(Process& process, QDBusConnection bus = QDBusConnection::sessionBus());
  // Answers still awaited from the file manager are dropped.
  ~LinuxShell() override;

  void openWithDefaultProgram(const std::string& path) override;
  void revealInFileBrowser(const std::string& path) override;

 private:
  void openFolderOf(const std::string& path);

  Process& process_;
  QDBusConnection bus_;
  std::unique_ptr<QObject> pendingCalls_;
};

}  // namespace gui
