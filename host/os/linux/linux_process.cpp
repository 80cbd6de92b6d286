#include "host/os/linux/linux_process.h"

#include <unistd.h>

#include <QtCore/QProcess>
#include <QtCore/QStringList>

namespace gui {

bool LinuxProcess::spawnDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  QStringList rest;
  for (auto argument = arguments.begin() + 1; argument != arguments.end(); ++argument) {
    rest.append(QString::fromStdString(*argument));
  }
  // An argument vector handed to exec: no shell ever reads a path.
  return QProcess::startDetached(QString::fromStdString(arguments.front()), rest);
}

int LinuxProcess::pid() { return int(::getpid()); }

}  // namespace gui
