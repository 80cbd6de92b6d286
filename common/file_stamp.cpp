/*
 * Samples a file's size and both ends through a descriptor, and pairs that stamp with the device
 * and inode a name leads to, so two results can be compared without reading whole files.
 */
#include "common/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace folivra {

std::optional<FileStamp> fileStampOf(int fd) {
  // As much as a trailer with its /ID and the offset after it takes.
  constexpr off_t kEndBytes = 1024;
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  FileStamp stamp{info.st_size, {}, {}};
  const auto bytesAt = [&](off_t at, off_t length) -> std::optional<std::string> {
    std::string bytes(static_cast<size_t>(length), '\0');
    ssize_t n;
    do {
      n = ::pread(fd, bytes.data(), bytes.size(), at);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    // A file cut short since the fstat yields fewer bytes than asked for.
    bytes.resize(static_cast<size_t>(n));
    return bytes;
  };
  const auto head = bytesAt(0, std::min<off_t>(kEndBytes, info.st_size));
  // At 1500 bytes the tail starts at 476 and overlaps the head; at 600 both hold the whole file.
  const off_t tailStart = std::max<off_t>(0, info.st_size - kEndBytes);
  const auto tail = bytesAt(tailStart, info.st_size - tailStart);
  if (!head || !tail) return std::nullopt;
  stamp.head = *head;
  stamp.tail = *tail;
  return stamp;
}

std::optional<NamedFile> namedFileAt(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait; the S_ISREG test below then
  // turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<FileStamp> stamp;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) stamp = fileStampOf(fd);
  ::close(fd);
  if (!stamp) return std::nullopt;
  return NamedFile{info.st_dev, info.st_ino, std::move(*stamp)};
}

}  // namespace folivra
