/*
 * Runs the Linux file system class against a real temporary folder and checks the results with the
 * standard library and system calls. The tests cover atomic writes, reads, listings, files created
 * under new names, private folders and the lookup of the settings folder, with failures brought
 * about by a file size limit, permissions, links and special files. Several of them set
 * environment variables that the whole process shares, so these must be in place before the code
 * under test looks them up.
 */
#include "host/os/linux/linux_file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "host/core/config_store.h"
#include "socket_name.h"
#include "temporary_folder.h"

namespace gui {
namespace {

namespace fs = std::filesystem;

class LinuxFileSystemTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return folder / name; }
  // Counts whatever lies directly in the folder, which is how the tests notice a temporary file
  // left behind by a write.
  std::size_t entryCount() const {
    return std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
  }

  TemporaryFolder folder;
  LinuxFileSystem files;
};

// Lets a test make every file write beyond a few bytes fail, as a full disk would.
class FileSizeLimit {
 public:
  // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with EFBIG instead.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Only the soft limit is lowered. The hard one stays, because an ordinary process could not
    // raise it again afterwards.
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit goes back first, so that no write can meet it once the signal has its old handler
  // again.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int);
};

// A private folder is the user's alone, whether it is new or was left open
// by an earlier run; its parents stay as they are.
TEST_F(LinuxFileSystemTest, PrivateFoldersAreTheUsersAlone) {
  // Looks at the name itself and not at what a link leads to. The struct starts as zeros, so a
  // failed lstat gives 0, which does not match 0700.
  const auto mode = [](const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
  };
  fs::create_directory(path("old"));
  // Set explicitly, because the mode of a newly created folder depends on the umask.
  fs::permissions(path("old"), fs::perms(0755));
  for (const std::string folder : {path("new/settings"), path("old")}) {
    files.createPrivateDirectories(folder);
    EXPECT_EQ(mode(folder), 0700u) << folder;
  }
  EXPECT_TRUE(fs::is_directory(path("new")));
}

TEST_F(LinuxFileSystemTest, WritesReadsAndRemoves) {
  const auto file = path("a.json");
  EXPECT_FALSE(files.read(file));
  EXPECT_TRUE(files.writeAtomically(file, "first"));
  EXPECT_TRUE(files.writeAtomically(file, "second"));
  EXPECT_EQ(files.read(file), "second");
  EXPECT_TRUE(files.exists(file));
  // One entry after two writes: the second replaced the file and neither left a temporary one.
  EXPECT_EQ(entryCount(), 1u);
  files.remove(file);
  // Removing a file that is already gone is accepted without an error.
  files.remove(file);
  EXPECT_FALSE(files.exists(file));
}

// Stores and clipboard files are read at start and on the main thread: a
// FIFO would wait for a writer and /dev/zero would never end. Neither is a
// store: each reads as nothing at once, and a store of that name loads as a
// damaged one and is written anew where a file may take its place.
TEST_F(LinuxFileSystemTest, ReadsOnlyRegularFiles) {
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    // True where a write puts a regular file in place of the special one; false where the write
    // has to leave the name as it is.
    bool replacedByAWrite;
  } cases[] = {
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
      {"a link to /dev/zero", [](const std::string& at) { fs::create_symlink("/dev/zero", at); }, false},
      {"a folder", [](const std::string& at) { fs::create_directory(at); }, false},
      {"a socket",
       [](const std::string& at) { ASSERT_TRUE(test_files::leaveSocketName(at)); },
       true},
  };
  const auto settings = folder.path() / "settings";
  // Made beforehand because each case puts its special file here before anything has been stored.
  fs::create_directories(settings / "Folivra");
  ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  ConfigStore stores(files);
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.what);
    const std::string store = stores.PathOf("x");
    testCase.make(store);
    EXPECT_FALSE(files.read(store));
    // A store that cannot be read loads as an empty object, so callers need no separate error
    // case.
    EXPECT_EQ(stores.Load("x"), nlohmann::json::object());
    stores.SetValue("x", "a", 1);
    if (testCase.replacedByAWrite) {
      // The stored text is indented by two spaces and has no newline at the end.
      EXPECT_EQ(files.read(store), "{\n  \"a\": 1\n}");
    } else {
      // A link stays a link, and the device it names stays in place.
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(store)));
    }
    // Writing through the link must not replace the device it leads to.
    EXPECT_TRUE(fs::is_character_file("/dev/zero"));
    std::error_code ignored;
    // Frees the name for the next case. Of a link this removes the link alone, and the error code
    // keeps a failure from throwing.
    fs::remove(store, ignored);
  }
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(LinuxFileSystemTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
  const auto file = path("a.json");
  ASSERT_TRUE(files.writeAtomically(file, "old content"));
  {
    // 4 bytes are allowed and 1000 are written, so the write fails partway. The block ends the
    // limit before the checks that follow.
    FileSizeLimit limit(4);
    const WriteResult result = files.writeAtomically(file, std::string(1000, 'x'));
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, std::strerror(EFBIG));
  }
  EXPECT_EQ(files.read(file), "old content");
  EXPECT_EQ(entryCount(), 1u);
  // A write does not create the parent folder; it reports that there is none.
  EXPECT_EQ(files.writeAtomically(path("missing/a.json"), "x").error, std::strerror(ENOENT));
}

// Whoever made a store read-only meant it to stay as it is; every other
// store keeps the permissions it was given.
TEST_F(LinuxFileSystemTest, AWriteKeepsTheFilesPermissionsAndLeavesReadOnlyFilesAlone) {
  const struct {
    fs::perms permissions;
    bool written;
  } cases[] = {
      {fs::perms::owner_read | fs::perms::owner_write, true},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, true},
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
      {fs::perms::none, false},
  };
  const auto file = path("a.json");
  for (const auto& testCase : cases) {
    // A fresh file for each case, so neither content nor permissions carry over from the one
    // before.
    fs::remove(file);
    ASSERT_TRUE(files.writeAtomically(file, "old"));
    fs::permissions(file, testCase.permissions);
    const WriteResult result = files.writeAtomically(file, "new");
    EXPECT_EQ(bool(result), testCase.written) << int(testCase.permissions);
    EXPECT_EQ(result.error, testCase.written ? "" : std::strerror(EACCES));
    // Checked after successful writes too, as a new file put in the old one's place would
    // otherwise bring its own mode.
    EXPECT_EQ(fs::status(file).permissions(), testCase.permissions);
    // The last case leaves no read permission, so access is given back before the content is
    // compared.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files.read(file), testCase.written ? "new" : "old");
    EXPECT_EQ(entryCount(), 1u);
  }
}

// Users keep their settings elsewhere through links; the link must keep
// leading to the content the program writes.
TEST_F(LinuxFileSystemTest, AWriteThroughASymbolicLinkChangesTheLinkedFile) {
  fs::create_directory(path("kept"));
  ASSERT_TRUE(files.writeAtomically(path("kept/prefs.json"), "old"));
  fs::create_symlink(path("kept/prefs.json"), path("prefs.json"));
  ASSERT_TRUE(files.writeAtomically(path("prefs.json"), "new"));
  EXPECT_TRUE(fs::is_symlink(path("prefs.json")));
  EXPECT_EQ(files.read(path("kept/prefs.json")), "new");
  // The folder "kept" and the link. With the single entry counted below, this shows that no
  // temporary file stays on either side of the link.
  EXPECT_EQ(entryCount(), 2u);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("kept")), fs::directory_iterator()), 1);
}

TEST_F(LinuxFileSystemTest, ListsTheRegularFilesOfAFolder) {
  ASSERT_TRUE(files.writeAtomically(path("a.json"), "a"));
  // Two hours back against a bound of one hour: the listing must report the file's own time, and
  // an hour of slack keeps the check independent of the test's speed.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(path("a.json"), old);
  fs::create_directory(path("folder"));
  fs::create_symlink(path("folder"), path("link"));
  // A link is never one of the program's leftovers, even to a regular file.
  fs::create_symlink(path("a.json"), path("a.json.partial-Ab3xYz"));
  const auto entries = files.listFiles(folder.path());
  // Of the four names in the folder, the subfolder and both links are left out.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.json");
  EXPECT_LT(entries[0].modified, fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(files.listFiles(path("missing")).empty());
}

TEST_F(LinuxFileSystemTest, StoresLieInTheProductFolderOfTheSettingsFolder) {
  const auto settings = folder.path() / "settings";
  ::setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
  ConfigStore stores(files);
  stores.SetValue("Grüße", "a", "文書");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(files.read((settings / "Folivra" / "Grüße.json").string()), "{\n  \"a\": \"文書\"\n}");
}

// Clipboard files: never an existing name, not even a link's, and only the
// user may read them.
TEST_F(LinuxFileSystemTest, CreatesOnlyNewFilesOfTheUsersOwn) {
  const auto file = path("clip.pdf");
  EXPECT_EQ(files.createNew(file, "%PDF"), NewFile::created);
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(files.createNew(file, "other"), NewFile::nameTaken);
  EXPECT_EQ(files.read(file), "%PDF");
  // The target does not exist, yet the link itself occupies the name. Following it would have
  // created "target.pdf".
  fs::create_symlink(path("target.pdf"), path("link.pdf"));
  EXPECT_EQ(files.createNew(path("link.pdf"), "x"), NewFile::nameTaken);
  EXPECT_FALSE(fs::exists(path("target.pdf")));
  // A failure for another reason is told apart from a taken name, so a caller can know when trying
  // another name makes sense.
  EXPECT_EQ(files.createNew(path("missing/clip.pdf"), "x"), NewFile::failed);
  {
    FileSizeLimit limit(4);
    EXPECT_EQ(files.createNew(path("big.pdf"), std::string(1000, 'x')), NewFile::failed);
  }
  // A file that could not be written completely is removed again, so its name is free.
  EXPECT_FALSE(fs::exists(path("big.pdf")));
}

// A program made so is the user's alone to run, and never takes an existing name.
TEST_F(LinuxFileSystemTest, CreatesNewProgramsOnlyTheUserRuns) {
  const auto program = path("updater");
  EXPECT_EQ(files.createNewProgram(program, "#!"), NewFile::created);
  // Read, write and execute for the owner and nothing for others, where createNew leaves out the
  // execute right.
  EXPECT_EQ(fs::status(program).permissions(), fs::perms::owner_all);
  EXPECT_EQ(files.createNewProgram(program, "other"), NewFile::nameTaken);
  EXPECT_EQ(files.read(program), "#!");
  fs::create_symlink(path("elsewhere"), path("link"));
  EXPECT_EQ(files.createNewProgram(path("link"), "x"), NewFile::nameTaken);
  EXPECT_FALSE(fs::exists(path("elsewhere")));
}

// The session's runtime folder first, else the system's temporary folder;
// a place someone else controls is passed over.
TEST_F(LinuxFileSystemTest, ThePrivateTemporaryFolder) {
  // The folder's name carries the effective user id, which keeps users who share one temporary
  // folder apart.
  const std::string user = "folivra-" + std::to_string(::geteuid());
  const fs::path runtime = folder.path() / "run";
  const fs::path temp = folder.path() / "tmp";
  fs::create_directories(temp);
  const char* runtimeBefore = std::getenv("XDG_RUNTIME_DIR");
  // Copied into a string, because the setenv calls below may invalidate the pointer.
  const std::optional<std::string> keptRuntime = runtimeBefore ? std::optional<std::string>(runtimeBefore) : std::nullopt;
  ::setenv("TMPDIR", temp.c_str(), 1);
  // What is wrong with the places: a link where the user's folder belongs, a runtime folder others
  // may write to, or both places blocked at once.
  enum class Spoiled { no, linkInTheWay, openToOthers, everywhere };
  const struct {
    const char* name;
    const char* runtimeVariable;
    Spoiled spoiled;
    fs::path expected;
  } cases[] = {
      {"runtime folder", runtime.c_str(), Spoiled::no, runtime / user / "host"},
      {"no runtime folder", nullptr, Spoiled::no, temp / user / "host"},
      {"relative runtime folder", "run", Spoiled::no, temp / user / "host"},
      {"a link in the way", runtime.c_str(), Spoiled::linkInTheWay, temp / user / "host"},
      {"runtime folder open to others", runtime.c_str(), Spoiled::openToOthers, temp / user / "host"},
      {"nowhere private", runtime.c_str(), Spoiled::everywhere, ""},
  };
  for (const auto& testCase : cases) {
    // Each case starts from an empty runtime folder and without the user's folder under the
    // temporary one, so nothing made earlier can be found again.
    fs::remove_all(runtime);
    fs::remove_all(temp / user);
    fs::create_directories(runtime);
    if (testCase.spoiled == Spoiled::linkInTheWay || testCase.spoiled == Spoiled::everywhere) {
      // The link leads to a folder of the same user, so it is refused for being a link and not for
      // its owner.
      fs::create_directory_symlink(folder.path(), runtime / user);
    }
    // A plain file under the folder's name blocks the fallback as well. With no place left, the
    // result is an empty string.
    if (testCase.spoiled == Spoiled::everywhere) std::ofstream((temp / user).string()) << "in the way";
    if (testCase.spoiled == Spoiled::openToOthers) fs::permissions(runtime, fs::perms::all);
    if (testCase.runtimeVariable) {
      ::setenv("XDG_RUNTIME_DIR", testCase.runtimeVariable, 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(files.privateTempDir(), testCase.expected.string()) << testCase.name;
    // Without a folder there are no permissions to look at.
    if (testCase.expected.empty()) continue;
    EXPECT_EQ(fs::status(testCase.expected).permissions(), fs::perms::owner_all) << testCase.name;
    // The folder above "host" must be closed to others too, since whoever can write there could
    // replace what lies in it.
    EXPECT_EQ(fs::status(testCase.expected.parent_path()).permissions(), fs::perms::owner_all) << testCase.name;
  }
  if (keptRuntime) ::setenv("XDG_RUNTIME_DIR", keptRuntime->c_str(), 1);
  ::unsetenv("TMPDIR");
}

// An absolute XDG_CONFIG_HOME is used as it is. When it is null, empty or relative, ".config"
// under the home folder takes its place, and without a home the result is empty.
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
  // Relies on the test program being built under the name "host_tests".
  EXPECT_TRUE(fs::exists(fs::path(files.executableDir()) / "host_tests"));
}

}  // namespace
}  // namespace gui
