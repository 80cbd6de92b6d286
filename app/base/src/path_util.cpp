#include "base/src/path_util.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/src/logger.h"
#include "common/private_folder.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;

std::mutex folderMutex;
std::optional<fs::path> folder;
std::atomic<unsigned long long> nameCounter{1};

[[noreturn]] void throwError(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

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

// A folder that no one else can have made: a new one with a random name in
// the system's temporary folder.
fs::path freshTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / (userFolderName() + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throwError("cannot create folder", pattern, errno);
  fs::path tmp = fs::path(pattern) / "tmp";
  createPrivateFolder(tmp);
  return tmp;
}

constexpr std::string_view kPicturesPrefix = "pictures-";

fs::path runPicturesFolder(const fs::path& base) { return base / (std::string(kPicturesPrefix) + std::to_string(::getpid())); }

// Removes the pictures folders of runs that are over: their process is
// gone. A folder whose number a running process has now stays until a
// later start.
void removeEndedRunsPictures(const fs::path& base) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kPicturesPrefix)) continue;
    const std::string number = name.substr(kPicturesPrefix.size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(number));
    if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

// A name in `folder`, ending in `extension`, reserved by an empty file
// created exclusively: the name itself is what is taken, so nothing is left
// beside it once its user removes it.
std::string reserveNameIn(const fs::path& folder, std::string_view extension) {
  for (;;) {
    fs::path candidate = folder / (std::to_string(nameCounter++) + std::string(extension));
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return candidate.string();
    }
    if (errno != EEXIST) throwError("cannot reserve temporary name", candidate, errno);
  }
}

}  // namespace

void ensureGlobalDirectories() {
  std::lock_guard lock(folderMutex);
  if (folder) return;
  // A stale or foreign runtime folder, or a folder someone else put in the
  // way, must not stop the start: the next place is tried.
  for (const fs::path& base : userBaseFolders()) {
    try {
      folder = privateUserFolderIn(base, "tmp");
      removeEndedRunsPictures(*folder);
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

std::string generateUniqueTemporaryPath(std::string_view extension) {
  return reserveNameIn(temporaryFolder(), extension);
}

std::optional<std::string> generatePicturePath(bool inMemoryOnly) {
  const fs::path pictures = runPicturesFolder(temporaryFolder());
  createPrivateFolder(pictures);
  if (inMemoryOnly && !heldInMemory(pictures)) return std::nullopt;
  return reserveNameIn(pictures, {});
}

void removeRunPictures() {
  std::optional<fs::path> base;
  {
    std::lock_guard lock(folderMutex);
    base = folder;
  }
  if (!base) return;
  std::error_code ignored;
  fs::remove_all(runPicturesFolder(*base), ignored);
}

void resetGlobalDirectoriesForTesting() {
  std::lock_guard lock(folderMutex);
  folder.reset();
}

}  // namespace folivra
