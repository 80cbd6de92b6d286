#include "host/os/linux/linux_shell.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <filesystem>

#include "host/os/process.h"

namespace gui {
namespace {

constexpr const char* kOpener = "xdg-open";

// A relative path could be taken for an option ("-x") or an address
// ("http:x") by the opener; from the current folder it is neither.
std::string AsOpenerArgument(const std::string& path) {
  return path.starts_with('/') ? path : "./" + path;
}

}  // namespace

LinuxShell::LinuxShell(Process& process, QDBusConnection bus)
    : process_(process), bus_(std::move(bus)), pendingCalls_(std::make_unique<QObject>()) {}

LinuxShell::~LinuxShell() = default;

void LinuxShell::openWithDefaultProgram(const std::string& path) {
  process_.spawnDetached({kOpener, AsOpenerArgument(path)});
}

void LinuxShell::revealInFileBrowser(const std::string& path) {
  if (!bus_.isConnected()) return openFolderOf(path);
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                     "org.freedesktop.FileManager1", "ShowItems");
  std::error_code noFolder;  // a removed working folder leaves a relative path as it is
  const std::filesystem::path absolute = std::filesystem::absolute(path, noFolder);
  const QString file = QString::fromStdString(noFolder ? path : absolute.string());
  call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
  // Asked without waiting: a file manager that is not running yet is started
  // by the bus first.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), pendingCalls_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pendingCalls_.get(),
                   [this, path](QDBusPendingCallWatcher* finished) {
                     finished->deleteLater();
                     if (finished->isError()) openFolderOf(path);
                   });
}

void LinuxShell::openFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  process_.spawnDetached({kOpener, AsOpenerArgument(folder.empty() ? "." : folder.string())});
}

}  // namespace gui
