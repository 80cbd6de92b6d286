#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/same_file.h"

namespace folivra {

using MoveFunction = std::function<void(const std::filesystem::path& file, const std::filesystem::path& target)>;

// Moves `file` to `target` by renaming it; when the file system refuses (as
// across file systems), copies it and deletes the source instead. A target
// that is a link stays one: the file it names is replaced (see
// fileNamedBy), as by the functions below. Blocks on
// file input and output: call it off the main thread.
void moveFile(const std::filesystem::path& file, const std::filesystem::path& target);

// moveFile with another first attempt than a rename. Only a
// std::filesystem::filesystem_error from `move` leads to the copy; other
// errors, and errors of the copy or the delete, go to the caller.
void moveFileWith(const std::filesystem::path& file, const std::filesystem::path& target, const MoveFunction& move);

// Moves a result written privately (a temporary file only its owner may
// read) to `target`, as moveFile: a file it replaces keeps its own
// permissions, a new one gets those of any new file (read and write for
// all, less the process's creation mask). Blocks: call it off the main
// thread.
void moveResultFile(const std::filesystem::path& file, const std::filesystem::path& target);

// Copies a result already saved at `file` to `target`, which gets the
// permissions moveResultFile would give it; `file` stays. Blocks: call it
// off the main thread.
void copyResultFile(const std::filesystem::path& file, const std::filesystem::path& target);

// Gives the open file `fd` the permissions `mode`; 0 or -1 with errno, as fchmod.
using SetFileMode = std::function<int(int fd, mode_t mode)>;

// Copies `file` onto `target` through a new file beside the target that is
// renamed into place, so the target is never seen half written. The copy
// gets the source's permissions through `setMode`; a file system that
// cannot hold them (FAT, exFAT) keeps its own, with a warning.
void copyFileAtomically(const std::filesystem::path& file, const std::filesystem::path& target,
                        const SetFileMode& setMode = fchmod);

// Replaces `target` with `bytes` through a new file beside it that is
// renamed into place: the target is either the old file or the whole new
// one, never a part. A file it replaces keeps its permissions, a new one
// gets those of any new file, as with moveResultFile. Errors are thrown as std::filesystem::filesystem_error,
// and the partial file is removed. Blocks: call it off the main thread.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// A regular file with something in it; a reserved, still empty name does
// not count. Reads the disk: call it off the main thread.
bool holdsWrittenFile(const std::filesystem::path& file);

// A file's contents known again later without keeping them: their size and
// a hash of their bytes. Two fingerprints alike mean the same bytes for
// every purpose short of a deliberate collision.
struct FileFingerprint {
  std::uintmax_t size = 0;
  std::size_t hash = 0;

  bool operator==(const FileFingerprint&) const = default;
};

// None when the file cannot be read. Reads the whole file: call it off the
// main thread.
std::optional<FileFingerprint> fingerprintOfFile(const std::filesystem::path& file);

// Whether two paths spell one file: the same absolute path. Reads no disk,
// so that it may run on the main thread for every open tab (a file on a
// silent network share would hold it); a link or ".." spelling another
// path of the file is another file to it (isSameFileOnDisk tells those
// apart). False for an empty path.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// "1.5 KB", "2.5 MB" (decimal units, one decimal); "-" for a negative count.
std::string bytesToString(std::int64_t count);

// A path shortened for log lines and error reports: at most its first folder
// (or the first below the home folder), its extension and no file name.
std::string redactPath(std::string_view path);

// The text with its "%" escapes decoded; none when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace folivra
