#pragma once

#include <filesystem>
#include <string>

namespace zelk {

// A new file beside a target, created exclusively, that is removed unless
// it was renamed over the target.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool made() const { return !path_.empty(); }
  int error() const { return error_; }  // errno of a failed creation
  const std::string& path() const { return path_; }
  // Flushes the bytes to the disk and renames the file over `target`,
  // which keeps its permissions; a new target gets those of any new file
  // (read and write for all, less the process's creation mask).
  bool replace(const std::filesystem::path& target);

 private:
  std::string path_;
  int error_ = 0;
};

}  // namespace zelk
