#include "unnamed_copy.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/replacement_file.h"

namespace zelk {
namespace {

namespace fs = std::filesystem;

// Private to this process: only the descriptor reaches it, and O_EXCL keeps
// it from ever being linked into a folder.
int unnamedFileIn(const fs::path& folder) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
}

// Whether `folder`'s file system keeps room, once a copy of `length` bytes
// is made there, for one more file as large: the copy must not take the
// room a save of the document needs beside its file.
bool roomForCopyIn(const fs::path& folder, int64_t length) {
  struct statvfs space {};
  if (::statvfs(folder.c_str(), &space) != 0) return false;
  const auto free = static_cast<unsigned long long>(space.f_bavail) * space.f_frsize;
  return free / 2 >= static_cast<unsigned long long>(length);
}

// The folder that holds the open file `fd` now; empty when it has none.
fs::path folderOf(int fd) {
  std::error_code error;
  const fs::path file = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error || !file.is_absolute()) return {};
  return file.parent_path();
}

bool copyBytes(int from, int to, int64_t length) {
  off_t in = 0;
  off_t out = 0;
  // The kernel copies within a file system without reading the bytes into
  // this process, and shares the blocks where the file system can.
  while (in < length) {
    const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(length - in), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  // Across file systems, and where it cannot, through a buffer.
  if (in < length && ::lseek(to, out, SEEK_SET) < 0) return false;
  char buffer[1 << 16];
  while (in < length) {
    const ssize_t n =
        ::pread(from, buffer, static_cast<size_t>(std::min<int64_t>(length - in, sizeof buffer)), in);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;  // the file is shorter than it was
      return false;
    }
    if (!folivra::writeAll(to, buffer, static_cast<size_t>(n))) return false;
    in += n;
  }
  return true;
}

}  // namespace

int unnamedCopyOf(int from, int64_t length) {
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  int cause = ENOSPC;
  for (const fs::path& folder : {folderOf(from), error ? fs::path() : temporary}) {
    if (folder.empty() || !roomForCopyIn(folder, length)) continue;
    const int copy = unnamedFileIn(folder);
    if (copy < 0) {
      cause = errno;
      continue;
    }
    if (copyBytes(from, copy, length)) return copy;
    cause = errno;
    ::close(copy);
  }
  errno = cause;
  return -1;
}

}  // namespace zelk
