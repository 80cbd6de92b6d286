#include "base/src/path_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/support/scratch_folder.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;
using testing::ScratchFolder;

mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Points the temporary folder into a scratch folder for one test.
class PathUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobalDirectoriesForTesting();
    setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
  }
  void TearDown() override { resetGlobalDirectoriesForTesting(); }

  fs::path userFolder() const { return scratch.path() / ("folivra-" + std::to_string(geteuid())); }

  ScratchFolder scratch;
};

TEST_F(PathUtilTest, MakesAPrivateFolderForTheUser) {
  EXPECT_THROW(temporaryFolder(), std::logic_error);
  ensureGlobalDirectories();
  ensureGlobalDirectories();
  EXPECT_EQ(temporaryFolder(), userFolder() / "tmp");
  EXPECT_EQ(permissionsOf(userFolder()), 0700);
  EXPECT_EQ(permissionsOf(temporaryFolder()), 0700);
}

TEST_F(PathUtilTest, FallsBackToTheSystemTemporaryFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("TMPDIR", scratch.path().c_str(), 1);
  ensureGlobalDirectories();
  unsetenv("TMPDIR");
  EXPECT_EQ(temporaryFolder(), userFolder() / "tmp");
}

TEST_F(PathUtilTest, TakesAwayOthersAccessToAnExistingFolder) {
  fs::create_directory(userFolder());
  chmod(userFolder().c_str(), 0777);
  ensureGlobalDirectories();
  EXPECT_EQ(permissionsOf(userFolder()), 0700);
}

TEST_F(PathUtilTest, RefusesALinkInPlaceOfTheFolder) {
  fs::create_directory(scratch.path() / "elsewhere");
  fs::create_directory_symlink(scratch.path() / "elsewhere", userFolder());
  EXPECT_THROW(ensureGlobalDirectories(), fs::filesystem_error);
  EXPECT_THROW(temporaryFolder(), std::logic_error);
}

TEST_F(PathUtilTest, GivesNewNamesAndSkipsTakenOnes) {
  ensureGlobalDirectories();
  std::string first = generateUniqueTemporaryPath();
  fs::path next = fs::path(first).parent_path() / std::to_string(std::stoull(fs::path(first).filename()) + 1);
  fs::create_symlink("/nonexistent", next);  // even a dangling link holds its name
  std::string second = generateUniqueTemporaryPath();

  EXPECT_EQ(fs::path(first).parent_path(), temporaryFolder());
  EXPECT_NE(first, second);
  EXPECT_NE(fs::path(second), next);
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) names.insert(generateUniqueTemporaryPath());
  EXPECT_EQ(names.size(), 50u);
  EXPECT_TRUE(fs::is_regular_file(second));  // reserved, for the caller to replace
  EXPECT_EQ(permissionsOf(second), 0600);
}

}  // namespace
}  // namespace folivra
