#include "base/src/path_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace folivra {
namespace {

namespace fs = std::filesystem;

std::mutex folderMutex;
std::optional<fs::path> folder;
std::atomic<unsigned long long> nameCounter{1};

[[noreturn]] void throwError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// The per-user runtime folder when the session has one, else the system's
// temporary folder; each user gets a private folder of their own below it.
fs::path privateBaseFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  fs::path base = runtime && *runtime ? fs::path(runtime) : fs::temp_directory_path();
  return base / ("folivra-" + std::to_string(geteuid()));
}

}  // namespace

void createPrivateFolder(const fs::path& path) {
  if (mkdir(path.c_str(), 0700) == 0) return;
  if (errno != EEXIST) throwError("cannot create folder", path, errno);
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) throwError("cannot inspect folder", path, errno);
  // Someone else's folder or a link could be read or redirected by others.
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) throwError("folder is not private", path, EPERM);
  if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
    throwError("cannot make folder private", path, errno);
  }
}

void ensureGlobalDirectories() {
  std::lock_guard lock(folderMutex);
  if (folder) return;
  fs::path base = privateBaseFolder();
  createPrivateFolder(base);
  fs::path tmp = base / "tmp";
  createPrivateFolder(tmp);
  folder = tmp;
}

const fs::path& temporaryFolder() {
  std::lock_guard lock(folderMutex);
  if (!folder) throw std::logic_error("temporary folder used before ensureGlobalDirectories");
  return *folder;
}

std::string generateUniqueTemporaryPath() {
  const fs::path& base = temporaryFolder();
  for (;;) {
    fs::path candidate = base / std::to_string(nameCounter++);
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return candidate.string();
    }
    if (errno != EEXIST) throwError("cannot reserve temporary name", candidate, errno);
  }
}

void resetGlobalDirectoriesForTesting() {
  std::lock_guard lock(folderMutex);
  folder.reset();
}

}  // namespace folivra
