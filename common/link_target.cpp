#include "common/link_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace folivra {
namespace {

namespace fs = std::filesystem;

// As many links as the system follows before it gives up on a name.
constexpr int kMaxLinks = 40;

// Whether the link at `link` may be followed: the rule by which the system
// protects links in shared folders.
bool mayFollow(const fs::path& link) {
  struct stat linkInfo {}, folderInfo {};
  if (::lstat(link.c_str(), &linkInfo) != 0) return true;
  const fs::path folder = link.parent_path().empty() ? fs::path(".") : link.parent_path();
  if (::stat(folder.c_str(), &folderInfo) != 0) return true;
  const bool shared = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
  return !shared || linkInfo.st_uid == ::geteuid() || linkInfo.st_uid == folderInfo.st_uid;
}

}  // namespace

fs::path fileNamedBy(const fs::path& path, std::error_code& error) {
  error.clear();
  fs::path file = path;
  for (int links = 0;; ++links) {
    std::error_code notALink;
    if (!fs::is_symlink(file, notALink)) return file;
    if (links == kMaxLinks) {
      error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
      return {};
    }
    if (!mayFollow(file)) {
      error = std::make_error_code(std::errc::permission_denied);
      return {};
    }
    const fs::path named = fs::read_symlink(file, error);
    if (error) return {};
    file = named.is_absolute() ? named : file.parent_path() / named;
  }
}

}  // namespace folivra
