#include "base/src/path_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/private_folder.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/scratch_folder.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using testing::ScratchFolder;

mode_t permissionsOf(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Points every place of the temporary folder into a scratch folder for one test.
class PathUtilTest : public ::testing::Test {
 protected:
  void SetUp() override { resetGlobalDirectoriesForTesting(); }
  void TearDown() override { resetGlobalDirectoriesForTesting(); }

  static std::string userName() { return "folivra-" + std::to_string(geteuid()); }
  fs::path userFolder() const { return runtime() / userName(); }
  fs::path runtime() const { return scratch.path() / "run"; }
  fs::path cache() const { return scratch.path() / "home" / "cache"; }

  ScratchFolder scratch;
  ScopedVariable runtimeVariable{"XDG_RUNTIME_DIR", runtime()};
  ScopedVariable cacheVariable{"XDG_CACHE_HOME", cache()};
  ScopedVariable homeVariable{"HOME", scratch.path() / "home"};
  ScopedVariable tmpVariable{"TMPDIR", scratch.path()};
};

TEST_F(PathUtilTest, MakesAPrivateFolderForTheUser) {
  EXPECT_THROW(temporaryFolder(), std::logic_error);
  ensureGlobalDirectories();
  ensureGlobalDirectories();
  EXPECT_EQ(temporaryFolder(), userFolder() / "tmp");
  EXPECT_EQ(permissionsOf(userFolder()), 0700);
  EXPECT_EQ(permissionsOf(temporaryFolder()), 0700);
}

// A stale runtime folder (gone, or not the user's after su), a folder put in
// the way by someone else, or no variable at all: the start goes on in the
// next place, the cache folder, else a new folder of a random name.
TEST_F(PathUtilTest, FallsBackInOrderAndNeverStopsTheStart) {
  const fs::path file = scratch.path() / "file";
  std::ofstream(file) << "x";
  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directory(elsewhere);
  enum class Place { runtime, cache, homeCache, fresh };
  // What someone else did to the runtime folder before the start.
  enum class Spoiled { no, linkInTheWay, openToOthers, ownedByAnother };
  struct Case {
    const char* name;
    std::optional<fs::path> runtime, cache, home;
    Spoiled spoiled;
    Place expected;
  };
  const fs::path home = scratch.path() / "home";
  for (const Case& c : std::vector<Case>{
           {"missing parents are made", runtime() / "a" / "b", cache(), home, Spoiled::no, Place::runtime},
           {"runtime folder below a file", file / "run", cache(), home, Spoiled::no, Place::cache},
           {"no runtime folder", std::nullopt, cache(), home, Spoiled::no, Place::cache},
           {"relative runtime folder", fs::path("run"), cache(), home, Spoiled::no, Place::cache},
           {"a link in the way", runtime(), cache(), home, Spoiled::linkInTheWay, Place::cache},
           {"runtime folder others can write to", runtime(), cache(), home, Spoiled::openToOthers, Place::cache},
           {"runtime folder of another user", runtime(), cache(), home, Spoiled::ownedByAnother, Place::cache},
           {"no cache variable", file / "run", std::nullopt, home, Spoiled::no, Place::homeCache},
           {"nothing usable", file / "run", file / "cache", std::nullopt, Spoiled::no, Place::fresh},
       }) {
    resetGlobalDirectoriesForTesting();
    fs::remove_all(runtime());
    fs::remove_all(home);
    ScopedVariable runtimeSetting{"XDG_RUNTIME_DIR", c.runtime};
    ScopedVariable cacheSetting{"XDG_CACHE_HOME", c.cache};
    ScopedVariable homeSetting{"HOME", c.home};
    if (c.spoiled != Spoiled::no) fs::create_directories(runtime());
    if (c.spoiled == Spoiled::linkInTheWay) fs::create_directory_symlink(elsewhere, runtime() / userName());
    if (c.spoiled == Spoiled::openToOthers) chmod(runtime().c_str(), 0777);
    // Only the superuser can give a folder away.
    if (c.spoiled == Spoiled::ownedByAnother && chown(runtime().c_str(), geteuid() + 1, getegid()) != 0) continue;
    ASSERT_NO_THROW(ensureGlobalDirectories()) << c.name;
    const fs::path folder = temporaryFolder();
    switch (c.expected) {
      case Place::runtime: EXPECT_EQ(folder, *c.runtime / userName() / "tmp") << c.name; break;
      case Place::cache: EXPECT_EQ(folder, cache() / userName() / "tmp") << c.name; break;
      case Place::homeCache: EXPECT_EQ(folder, home / ".cache" / userName() / "tmp") << c.name; break;
      case Place::fresh:
        EXPECT_EQ(folder.parent_path().parent_path(), scratch.path()) << c.name;
        EXPECT_TRUE(folder.parent_path().filename().string().starts_with(userName() + "-")) << c.name;
        break;
    }
    EXPECT_EQ(permissionsOf(folder), 0700) << c.name;
    EXPECT_EQ(permissionsOf(folder.parent_path()), 0700) << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
  }
}

TEST_F(PathUtilTest, TakesAwayOthersAccessToAnExistingFolder) {
  fs::create_directories(userFolder());
  chmod(userFolder().c_str(), 0777);
  ensureGlobalDirectories();
  EXPECT_EQ(permissionsOf(userFolder()), 0700);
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

// A name with an extension is reserved as a whole: nothing is left beside
// it, a taken one is skipped, and names reserved at once from several
// threads never meet.
TEST_F(PathUtilTest, ReservesTheWholeNameWithItsExtension) {
  ensureGlobalDirectories();
  const fs::path first = generateUniqueTemporaryPath(".pdf");
  EXPECT_EQ(first.extension(), ".pdf");
  const fs::path taken = temporaryFolder() / (std::to_string(std::stoull(first.stem()) + 1) + ".pdf");
  std::ofstream(taken) << "someone else's";
  const fs::path second = generateUniqueTemporaryPath(".pdf");
  EXPECT_NE(second, taken);
  EXPECT_EQ(fs::file_size(taken), 14u);
  EXPECT_EQ(permissionsOf(second), 0600);
  std::set<fs::path> onDisk;
  for (const auto& entry : fs::directory_iterator(temporaryFolder())) onDisk.insert(entry.path());
  EXPECT_EQ(onDisk, (std::set<fs::path>{first, taken, second}));

  constexpr int kThreads = 4, kEach = 100;
  std::vector<std::vector<std::string>> reserved(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&reserved, t] {
      for (int i = 0; i < kEach; ++i) reserved[t].push_back(generateUniqueTemporaryPath(t % 2 ? ".png" : ""));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> names;
  for (const auto& some : reserved) names.insert(some.begin(), some.end());
  EXPECT_EQ(names.size(), std::size_t{kThreads * kEach});
}

}  // namespace
}  // namespace folivra

namespace folivra {
namespace {

// A process number no process has now.
pid_t endedProcess() {
  for (pid_t pid = 4194000; pid > 1000; --pid) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return pid;
  }
  return 0;
}

// Page pictures go into a folder of their run, which the run's end removes;
// a start removes the folders of runs that are over, and nothing else.
TEST_F(PathUtilTest, PicturesLiveInTheirRunsFolderWhichGoesWithTheRun) {
  const fs::path tmp = userFolder() / "tmp";
  const pid_t ended = endedProcess();
  ASSERT_GT(ended, 0);
  const std::vector<std::string> kept = {"pictures-1", "pictures-x", "pictures-", "7"};
  fs::create_directories(tmp / ("pictures-" + std::to_string(ended)));
  std::ofstream(tmp / ("pictures-" + std::to_string(ended)) / "3") << "png";
  for (const std::string& name : kept) fs::create_directories(tmp / name);
  ensureGlobalDirectories();
  EXPECT_FALSE(fs::exists(tmp / ("pictures-" + std::to_string(ended))));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;

  const std::optional<std::string> picture = generatePicturePath(false);
  ASSERT_TRUE(picture);
  const fs::path run = tmp / ("pictures-" + std::to_string(getpid()));
  EXPECT_EQ(fs::path(*picture).parent_path(), run);
  EXPECT_TRUE(fs::exists(*picture));
  EXPECT_EQ(permissionsOf(run), 0700);
  EXPECT_NE(generatePicturePath(false), picture);
  removeRunPictures();
  EXPECT_FALSE(fs::exists(run));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;
}

// A protected document's pictures are made only where files stay in memory:
// in /dev/shm, and not in the build folder, which is on a disk.
TEST_F(PathUtilTest, PicturesOfAProtectedDocumentNeverGoToADisk) {
  std::vector<std::string> untried;
  for (const bool inMemory : {true, false}) {
    const fs::path parent = inMemory ? fs::path("/dev/shm") : fs::current_path();
    if (!fs::is_directory(parent)) {
      untried.push_back(parent.string() + " is missing");
      continue;
    }
    if (heldInMemory(parent) != inMemory) {
      // Where /dev/shm is, it is held in memory: a check that says otherwise is wrong.
      if (inMemory) ADD_FAILURE() << parent << " is not taken as held in memory";
      else untried.push_back(parent.string() + " is held in memory");
      continue;
    }
    ScratchFolder place(parent);
    const fs::path runtime = place.path() / "run";
    fs::create_directories(runtime);
    resetGlobalDirectoriesForTesting();
    ScopedVariable runtimeSetting{"XDG_RUNTIME_DIR", runtime};
    ensureGlobalDirectories();
    EXPECT_EQ(generatePicturePath(true).has_value(), inMemory) << runtime;
    EXPECT_TRUE(generatePicturePath(false).has_value()) << runtime;
    removeRunPictures();
  }
  if (!untried.empty()) GTEST_SKIP() << "not tried here: " << untried.front();
}

}  // namespace
}  // namespace folivra
