#include "replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "file_creation_mask.h"
#include "link_target.h"
#include "utf8_check.h"

namespace folivra {
namespace {

// File names are at most 255 bytes: the part of the target's name kept and
// what the file's name adds to it (a dot, the marker, six random letters or
// digits and any extension kept) stay well within them.
constexpr size_t kMaxStemBytes = 200;

// Whether `name`, taken as it stands (a link is not followed), is the open
// file `fd`.
bool namesTheOpenFile(int fd, const std::string& name) {
  struct stat open {}, named {};
  if (::fstat(fd, &open) != 0) return false;
  if (::lstat(name.c_str(), &named) != 0) return false;
  return S_ISREG(named.st_mode) && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& linkOrTarget, Naming naming) {
  create(linkOrTarget, ".", ".", naming == Naming::keepingExtension);
}

ReplacementFile::ReplacementFile(const std::filesystem::path& linkOrTarget, std::string_view marker) {
  create(linkOrTarget, "", marker, false);
}

void ReplacementFile::create(const std::filesystem::path& linkOrTarget, std::string_view prefix,
                             std::string_view marker, bool keepingExtension) {
  asked_ = linkOrTarget;
  std::error_code unfollowed;
  named_ = fileNamedBy(linkOrTarget, unfollowed);
  if (unfollowed) {
    error_ = unfollowed.value();
    return;
  }
  const std::filesystem::path& target = named_;
  const std::string extension = keepingExtension ? target.extension().string() : "";
  const std::string base = (extension.empty() ? target.filename() : target.stem()).string();
  // Named after the target, but short enough for any name the folder
  // takes: a target whose own name is near the limit still saves. The cut
  // keeps whole characters, for a writer that opens the name as text.
  const size_t added = std::min(marker.size() + extension.size(), kMaxStemBytes);
  const std::string stem(utf8PrefixOfBytes(base, kMaxStemBytes - added));
  std::string name = (target.parent_path() /
                      (std::string(prefix) + stem + std::string(marker) + "XXXXXX" + std::string(extension)))
                         .string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkostemps(buffer.data(), static_cast<int>(extension.size()), O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  path_ = buffer.data();
  fd_ = fd;
}

ReplacementFile::~ReplacementFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool ReplacementFile::empty() {
  return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0 && ::ftruncate(fd_, 0) == 0;
}

std::optional<std::uintmax_t> ReplacementFile::size() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

bool ReplacementFile::copyFrom(const std::string& path) {
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return false;
  bool ok = empty();
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = writeAll(fd_, buffer, static_cast<size_t>(n));
  }
  const int cause = errno;
  ::close(from);
  errno = cause;
  return ok;
}

bool ReplacementFile::replace(const std::filesystem::path& linkOrTarget, Permissions permissions) {
  if (fd_ < 0 || path_.empty()) return false;
  std::error_code unfollowed;
  const std::filesystem::path target =
      linkOrTarget == asked_ ? named_ : fileNamedBy(linkOrTarget, unfollowed);
  if (unfollowed) {
    errno = unfollowed.value();
    return false;
  }
  const int fd = fd_;
  // The file replaced keeps who may read it: a private file stays private.
  // A new one is as readable as any new file, not as private as the
  // temporary file is while it is written, unless the writer keeps its
  // files private.
  if (permissions != Permissions::asGiven) {
    struct stat existing {};
    const mode_t mode = ::stat(target.c_str(), &existing) == 0          ? existing.st_mode & 07777
                        : permissions == Permissions::ofTargetOrPrivate ? 0600
                                                                        : 0666 & ~fileCreationMask();
    if (::fchmod(fd, mode) != 0 && !isModeTheFileSystemCannotHold(errno)) return false;
  }
  if (::fsync(fd) != 0) return false;
  // A name swapped for a link or another file would put that in place of
  // the target.
  if (!namesTheOpenFile(fd, path_)) {
    errno = ELOOP;
    return false;
  }
  // Some file systems (network ones, those served by a user-space program)
  // report the last write errors only as the file is closed.
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_.clear();
  // The rename itself lasts once the folder is flushed.
  const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool writeAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace folivra
