#pragma once

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "base/src/path_util.h"
#include "tests/support/scoped_variable.h"

namespace folivra::testing {

// Points the application's temporary folder, where thumbnails and task
// outputs are written, into `folder` for as long as it lives. The session's
// runtime folder is the first place the application looks: without it, the
// folder under the user's cache would be taken, which every test process
// shares. There a name that a test has just freed is soon reserved again by
// another process (their names all count up from 1), and a check that the
// file is gone would wait for ever.
class TemporaryFolderScope {
 public:
  explicit TemporaryFolderScope(const std::filesystem::path& folder)
      : runtime_("XDG_RUNTIME_DIR", folder), tmp_("TMPDIR", folder) {
    resetGlobalDirectoriesForTesting();
    ensureGlobalDirectories();
    EXPECT_TRUE(temporaryFolder().string().starts_with(folder.string())) << temporaryFolder();
  }
  ~TemporaryFolderScope() { resetGlobalDirectoriesForTesting(); }
  TemporaryFolderScope(const TemporaryFolderScope&) = delete;
  TemporaryFolderScope& operator=(const TemporaryFolderScope&) = delete;

 private:
  ScopedVariable runtime_;
  ScopedVariable tmp_;
};

// The regular files directly in the temporary folder: what a run's
// reservations and outputs leave there (pictures have a folder of their own).
inline std::set<std::filesystem::path> filesInTemporaryFolder() {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(temporaryFolder())) {
    if (entry.is_regular_file()) files.insert(entry.path());
  }
  return files;
}

// Every regular file in the temporary folder and its subfolders (pictures
// included): what a run would leave behind.
inline std::set<std::filesystem::path> filesUnderTemporaryFolder() {
  std::set<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(temporaryFolder())) {
    if (entry.is_regular_file()) files.insert(entry.path());
  }
  return files;
}

}  // namespace folivra::testing
