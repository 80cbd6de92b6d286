#include "temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/file_creation_mask.h"

namespace zelk {
namespace {

// File names are at most 255 bytes; the temporary name adds 8 to the stem.
constexpr size_t kMaxStemBytes = 200;

}  // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target) {
  // Named after the target, but short enough for any name the folder
  // takes: a target whose own name is near the limit still saves.
  const std::string stem = target.filename().string().substr(0, kMaxStemBytes);
  std::string name = (target.parent_path() / ("." + stem + ".XXXXXX")).string();
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    error_ = errno;
    return;
  }
  ::close(fd);
  path_ = buffer.data();
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool TemporaryFile::replace(const std::filesystem::path& target) {
  const int fd = ::open(path_.c_str(), O_RDONLY);
  if (fd < 0) return false;
  // The file replaced keeps who may read it: a private file stays private.
  // A new one is as readable as any new file, not as private as the
  // temporary file is while it is written.
  struct stat existing {};
  const mode_t mode = ::stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : 0666 & ~folivra::fileCreationMask();
  if (::fchmod(fd, mode) != 0) {
    ::close(fd);
    return false;
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || std::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_.clear();
  // The rename itself lasts once the folder is flushed.
  const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace zelk
