#include "host/os/linux/linux_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include "common/link_target.h"
#include "common/private_folder.h"
#include "common/replacement_file.h"

namespace gui {

namespace fs = std::filesystem;

std::string UserConfigFolder(const char* xdgConfigHome, const char* home) {
  if (xdgConfigHome && xdgConfigHome[0] == '/') return xdgConfigHome;
  if (home && home[0] != '\0') return (fs::path(home) / ".config").string();
  return {};
}

std::string LinuxFileSystem::configDir() {
  return UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::string LinuxFileSystem::executableDir() {
  std::error_code error;
  const auto program = fs::read_symlink("/proc/self/exe", error);
  if (error || !program.has_parent_path()) return ".";
  return program.parent_path().string();
}

std::vector<std::string> PrivateTempBases(const char* xdgRuntimeDir, const std::string& systemTemp) {
  std::vector<std::string> bases;
  if (xdgRuntimeDir && xdgRuntimeDir[0] == '/') bases.emplace_back(xdgRuntimeDir);
  bases.push_back(systemTemp);
  return bases;
}

std::string LinuxFileSystem::privateTempDir() {
  std::error_code noTemp;
  const fs::path systemTemp = fs::temp_directory_path(noTemp);
  for (const std::string& base : PrivateTempBases(std::getenv("XDG_RUNTIME_DIR"), noTemp ? "/tmp" : systemTemp.string())) {
    // A stale runtime folder, or a folder someone else put in the way, leaves
    // the next place.
    try {
      return folivra::privateUserFolderIn(base, "host").string();
    } catch (const fs::filesystem_error&) {
    }
  }
  return {};
}

bool LinuxFileSystem::exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

bool LinuxFileSystem::isWritable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Without any write permission the file is read-only for every user, as
  // writeAtomically takes it.
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return false;
  ::close(descriptor);
  return true;
}

std::optional<std::string> LinuxFileSystem::read(const std::string& path) {
  // Only a regular file is read: opening a FIFO would wait for a writer, and
  // a device such as /dev/zero would never end. The kind is checked on the
  // opened descriptor, so the name cannot change in between.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  std::optional<std::string> content;
  struct stat info {};
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
    content.emplace();
    char buffer[64 * 1024];
    for (;;) {
      const auto got = ::read(descriptor, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        content.reset();
        break;
      }
      if (got == 0) break;
      content->append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(descriptor);
  return content;
}

WriteResult LinuxFileSystem::writeAtomically(const std::string& linkedPath, std::string_view bytes) {
  const auto failure = [](int error) { return WriteResult{.error = std::strerror(error)}; };
  // A store the user keeps elsewhere through a symbolic link stays there: the
  // rename below would put a plain file in the link's place.
  std::error_code unfollowed;
  const std::string path = folivra::fileNamedBy(linkedPath, unfollowed).string();
  if (unfollowed) return failure(unfollowed.value());
  // Renaming needs only the folder's permission, so a file that may not be
  // written is left alone here. A file without any write permission is
  // read-only for every user, as the user who took it away meant.
  struct stat target {};
  const bool replacing = ::stat(path.c_str(), &target) == 0;
  if (replacing && ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0))
    return failure(EACCES);
  // What a link names is replaced only when it is a file: a link to a device
  // or a FIFO is no store, and the rename would put a file in its place
  // wherever that is. Such a thing under the store's own name is only a
  // damaged store, which the new file replaces.
  struct stat named {};
  const bool throughLink = ::lstat(linkedPath.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
  if (replacing && !S_ISREG(target.st_mode) && throughLink) return failure(EINVAL);
  // The new content goes to a fresh file beside the old one and is renamed over
  // it only once it is safely on disk. A new store is the user's alone.
  folivra::ReplacementFile temporary(path, kWriteTemporaryMarker);
  if (!temporary.made()) return failure(temporary.error());
  if (!folivra::writeAll(temporary.descriptor(), bytes.data(), bytes.size()) ||
      !temporary.replace(path, folivra::ReplacementFile::Permissions::ofTargetOrPrivate))
    return failure(errno);
  return {.written = true, .error = {}};
}

namespace {

NewFile CreateNew(const std::string& path, std::string_view bytes, mode_t mode) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (descriptor < 0) return errno == EEXIST ? NewFile::nameTaken : NewFile::failed;
  const bool written = folivra::writeAll(descriptor, bytes.data(), bytes.size());
  if (::close(descriptor) == 0 && written) return NewFile::created;
  ::unlink(path.c_str());
  return NewFile::failed;
}

}  // namespace

NewFile LinuxFileSystem::createNew(const std::string& path, std::string_view bytes) {
  return CreateNew(path, bytes, 0600);
}

NewFile LinuxFileSystem::createNewProgram(const std::string& path, std::string_view bytes) {
  return CreateNew(path, bytes, 0700);
}

void LinuxFileSystem::remove(const std::string& path) { ::unlink(path.c_str()); }

void LinuxFileSystem::createDirectories(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
}

void LinuxFileSystem::createPrivateDirectories(const std::string& path) {
  std::error_code error;
  const fs::path folder(path);
  if (folder.has_parent_path()) fs::create_directories(folder.parent_path(), error);
  try {
    folivra::createPrivateFolder(folder);
  } catch (const fs::filesystem_error&) {
    // As with createDirectories: the failure shows in later writes.
  }
}

std::vector<FolderEntry> LinuxFileSystem::listFiles(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code entryError;
    // A link is never a leftover of this program's, whatever it points to.
    if (!fs::is_regular_file(entry->symlink_status(entryError))) continue;
    const auto modified = entry->last_write_time(entryError);
    if (!entryError) entries.push_back({entry->path().filename().string(), modified});
  }
  return entries;
}

}  // namespace gui
