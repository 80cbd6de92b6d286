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
#include <vector>

#include "base/src/logger.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;

std::mutex folderMutex;
std::optional<fs::path> folder;
std::atomic<unsigned long long> nameCounter{1};

[[noreturn]] void throwError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::string userFolderName() { return "folivra-" + std::to_string(geteuid()); }

// An environment variable's path; none when unset or relative (such values
// are to be ignored).
std::optional<fs::path> absolutePathVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || *value != '/') return std::nullopt;
  return fs::path(value);
}

// The user's own folders that can hold the application's folder, in the
// order they are tried: the session's runtime folder, then the cache folder.
std::vector<fs::path> userBaseFolders() {
  std::vector<fs::path> bases;
  if (auto runtime = absolutePathVariable("XDG_RUNTIME_DIR")) bases.push_back(*runtime);
  if (auto cache = absolutePathVariable("XDG_CACHE_HOME")) {
    bases.push_back(*cache);
  } else if (auto home = absolutePathVariable("HOME")) {
    bases.push_back(*home / ".cache");
  }
  return bases;
}

// Whoever owns `base`, or may write to it without its sticky bit, can
// rename the user's folder away and put one of their own in its place.
void checkNoOneElseControls(const fs::path& base) {
  struct stat info {};
  if (stat(base.c_str(), &info) != 0) throwError("cannot inspect folder", base, errno);
  bool ownedByAnother = info.st_uid != geteuid() && info.st_uid != 0;
  bool writableByOthers = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  if (!S_ISDIR(info.st_mode) || ownedByAnother || writableByOthers) {
    throwError("folder is open to other users", base, EPERM);
  }
}

// The private "tmp" folder below `base`, made with its missing parents.
fs::path privateTemporaryFolderIn(const fs::path& base) {
  fs::create_directories(base);
  checkNoOneElseControls(base);
  fs::path own = base / userFolderName();
  createPrivateFolder(own);
  fs::path tmp = own / "tmp";
  createPrivateFolder(tmp);
  return tmp;
}

// A folder that no one else can have made: a new one with a random name in
// the system's temporary folder.
fs::path freshTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / (userFolderName() + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throwError("cannot create folder", pattern, errno);
  fs::path tmp = fs::path(pattern) / "tmp";
  createPrivateFolder(tmp);
  return tmp;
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
  // A stale or foreign runtime folder, or a folder someone else put in the
  // way, must not stop the start: the next place is tried.
  for (const fs::path& base : userBaseFolders()) {
    try {
      folder = privateTemporaryFolderIn(base);
      return;
    } catch (const fs::filesystem_error& error) {
      Logger::warn(std::string("Temporary folder not usable, trying the next place: ") + error.what(), "PathUtil");
    }
  }
  folder = freshTemporaryFolder();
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
