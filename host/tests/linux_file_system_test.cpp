#include "host/os/linux/linux_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "host/core/config_store.h"
#include "temporary_folder.h"

namespace gui {
namespace {

namespace fs = std::filesystem;

class LinuxFileSystemTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder / name; }
  std::size_t entryCount() const {
    return std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
  }

  TemporaryFolder folder;
  LinuxFileSystem files;
};

// Lets a test make every file write beyond a few bytes fail, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

TEST_F(LinuxFileSystemTest, WritesReadsAndRemoves) {
  const auto file = path("a.json");
  EXPECT_FALSE(files.read(file));
  EXPECT_TRUE(files.writeAtomically(file, "first"));
  EXPECT_TRUE(files.writeAtomically(file, "second"));
  EXPECT_EQ(files.read(file), "second");
  EXPECT_TRUE(files.exists(file));
  EXPECT_EQ(entryCount(), 1u);
  files.remove(file);
  files.remove(file);
  EXPECT_FALSE(files.exists(file));
}

TEST_F(LinuxFileSystemTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const auto file = path("a.json");
  ASSERT_TRUE(files.writeAtomically(file, "old content"));
  {
    FileSizeLimit limit(4);
    EXPECT_FALSE(files.writeAtomically(file, std::string(1000, 'x')));
  }
  EXPECT_EQ(files.read(file), "old content");
  EXPECT_EQ(entryCount(), 1u);
  EXPECT_FALSE(files.writeAtomically(path("missing/a.json"), "x"));
}

TEST_F(LinuxFileSystemTest, StoresLieInTheProductFolderOfTheSettingsFolder) {
  const auto settings = folder.path() / "settings";
  ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  ConfigStore stores(files);
  stores.SetValue("Grüße", "a", "文書");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(files.read((settings / "Folivra" / "Grüße.json").string()), "{\n  \"a\": \"文書\"\n}");
}

TEST(UserConfigFolder, FollowsTheXdgRules) {
  const struct {
    const char* xdgConfigHome;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/x/config", "/home/ada", "/x/config"},
      {nullptr, "/home/ada", "/home/ada/.config"},
      {"", "/home/ada", "/home/ada/.config"},
      {"relative", "/home/ada", "/home/ada/.config"},
      {nullptr, nullptr, ""},
      {nullptr, "", ""},
  };
  for (const auto& testCase : cases)
    EXPECT_EQ(UserConfigFolder(testCase.xdgConfigHome, testCase.home), testCase.folder)
        << (testCase.xdgConfigHome ? testCase.xdgConfigHome : "null") << " "
        << (testCase.home ? testCase.home : "null");
}

TEST(LinuxExecutableDir, IsTheFolderOfTheRunningProgram) {
  LinuxFileSystem files;
  EXPECT_TRUE(fs::exists(fs::path(files.executableDir()) / "host_tests"));
}

}  // namespace
}  // namespace gui
