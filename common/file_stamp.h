#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace folivra {

// What tells a file's bytes apart from those another program wrote into
// it: its size and its first and last bytes (a PDF ends with its
// cross-reference's offset and its trailer), as the file is now. A PDF
// written anew as good as always differs there, where every writer puts a
// trailer and an offset of its own. The times are no sign: a touch, or a
// copy of the same bytes, moves the last write's, and replacing or
// unlinking the file, or writing its extended attributes, moves the
// inode's last change.
struct FileStamp {
  int64_t size = 0;
  std::string head, tail;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file open as `fd`, read by offset (the descriptor's
// position stays); none when it cannot be read.
std::optional<FileStamp> fileStampOf(int fd);

// The file a name names and its stamp: another program that wrote into the
// file, or put another one in the name's place (a copy moved over it, an
// editor's save, which writes a new file and renames it over the old),
// changes it.
struct NamedFile {
  dev_t device = 0;
  ino_t inode = 0;
  FileStamp stamp;
  bool operator==(const NamedFile&) const = default;
};

// None when nothing readable has that name. Reads the disk: call it off
// the main thread.
std::optional<NamedFile> namedFileAt(const std::filesystem::path& path);

}  // namespace folivra
