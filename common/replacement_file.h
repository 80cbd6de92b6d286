#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace folivra {

// A new file beside a target (beside the file it names, when the target is
// a link), created exclusively, that is removed unless it was renamed over
// the target: the target is either the old file or the whole new one. It is
// written and read through the descriptor it was created with: in a folder
// others may write to, its name can be swapped for a link to another file
// at any time.
class ReplacementFile {
 public:
  // How the file is named: "." and the target's name, then a random part;
  // or with the random part before the target's extension, for a writer
  // that picks its format by the name's extension (a printer).
  enum class Naming { afterTarget, keepingExtension };

  // Whose permissions the file takes as it replaces the target: the file
  // replaced keeps its own, and a new target gets those of any new file
  // (read and write for all, less the process's creation mask), or only
  // the owner's for a writer whose files are private; or those the writer
  // gave the descriptor, whatever the target had (a copy keeping its
  // source's).
  enum class Permissions { ofTargetOrNewFile, ofTargetOrPrivate, asGiven };

  explicit ReplacementFile(const std::filesystem::path& target, Naming naming = Naming::afterTarget);
  // Named with the target's name, `marker`, then six letters or digits, for
  // a writer that tells the leftovers of its interrupted writes by the
  // marker.
  ReplacementFile(const std::filesystem::path& target, std::string_view marker);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool made() const { return fd_ >= 0; }
  int error() const { return error_; }  // errno of a failed creation
  // The file's name in its folder, for a writer that can only open a name;
  // replace() checks that the name still holds the file made.
  const std::string& path() const { return path_; }
  // The descriptor the file was created with, open for reading and writing
  // until replace() closes it; -1 when not made. Every reading and writing
  // of this program's own goes through it, never through the name.
  int descriptor() const { return fd_; }
  // Cuts the file to nothing and puts the descriptor's offset at its start.
  bool empty();
  // The file's size now; none when it cannot be told.
  std::optional<std::uintmax_t> size() const;
  // Makes the file a copy of the file at `path`; false with errno set.
  bool copyFrom(const std::string& path);
  // Flushes the bytes to the disk, closes the file (false on the errors
  // some file systems report only then) and renames it over `target` (over
  // the file it names, when it is a link; see fileNamedBy), with the
  // permissions `permissions` says; a file system that cannot hold
  // permissions (FAT) keeps its own. Refused (errno ELOOP) when the name no
  // longer holds the file made.
  bool replace(const std::filesystem::path& target, Permissions permissions = Permissions::ofTargetOrNewFile);

 private:
  void create(const std::filesystem::path& target, std::string_view prefix, std::string_view marker,
              bool keepingExtension);

  std::string path_;
  int fd_ = -1;
  int error_ = 0;
  // The target asked for and the file it names, found once: a link changed
  // meanwhile does not move the rename elsewhere.
  std::filesystem::path asked_, named_;
};

// Writes all `length` bytes at the descriptor's offset, going on after
// interruptions and short writes; false with errno set.
bool writeAll(int fd, const void* data, std::size_t length);

}  // namespace folivra
