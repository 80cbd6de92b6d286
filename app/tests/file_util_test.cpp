#include "base/src/file_util.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/scratch_folder.h"

namespace folivra {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::ScratchFolder;

void writeFile(const fs::path& path, const std::string& contents) { std::ofstream(path) << contents; }

std::size_t entriesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

void refuseRename(const fs::path& from, const fs::path& to) {
  throw fs::filesystem_error("rename", from, to, std::make_error_code(std::errc::cross_device_link));
}

TEST(MoveFile, RenamesTheFile) {
  ScratchFolder scratch;
  writeFile(scratch.path() / "a", "data");
  moveFile(scratch.path() / "a", scratch.path() / "b");
  EXPECT_FALSE(fs::exists(scratch.path() / "a"));
  EXPECT_EQ(testing::readTextFile(scratch.path() / "b"), "data");
}

TEST(MoveFile, CopiesWhenTheRenameFailsAndReplacesTheTarget) {
  ScratchFolder scratch;
  LogCapture log;
  writeFile(scratch.path() / "a", std::string(200000, 'x'));
  fs::permissions(scratch.path() / "a", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  writeFile(scratch.path() / "b", "old");
  moveFileWith(scratch.path() / "a", scratch.path() / "b", refuseRename);

  EXPECT_FALSE(fs::exists(scratch.path() / "a"));
  EXPECT_EQ(testing::readTextFile(scratch.path() / "b"), std::string(200000, 'x'));
  EXPECT_EQ(fs::status(scratch.path() / "b").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entriesIn(scratch.path()), 1u);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("[FileUtil][WARN] ")) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find(std::to_string(EXDEV)), std::string::npos) << log.lines()[0];
}

TEST(MoveFile, AFailedCopyLeavesTheTargetAsItWas) {
  ScratchFolder scratch;
  LogCapture log;
  fs::create_directory(scratch.path() / "folder");  // opens, but cannot be read as a file
  writeFile(scratch.path() / "b", "old");
  EXPECT_THROW(moveFileWith(scratch.path() / "folder", scratch.path() / "b", refuseRename), fs::filesystem_error);
  EXPECT_EQ(testing::readTextFile(scratch.path() / "b"), "old");
  EXPECT_TRUE(fs::exists(scratch.path() / "folder"));
  EXPECT_EQ(entriesIn(scratch.path()), 2u);
}

// A name of 255 bytes, the most a file system allows, is copied onto too.
TEST(MoveFile, CopiesOntoTheLongestName) {
  ScratchFolder scratch;
  LogCapture log;
  writeFile(scratch.path() / "a", "data");
  const fs::path target = scratch.path() / (std::string(251, 'n') + ".pdf");
  moveFileWith(scratch.path() / "a", target, refuseRename);
  EXPECT_EQ(testing::readTextFile(target), "data");
  EXPECT_EQ(entriesIn(scratch.path()), 1u);
}

// FAT and exFAT refuse permissions: the copy stands all the same. Other
// failures to set them leave the target as it was.
TEST(MoveFile, PermissionsTheFileSystemCannotHoldAreNotFatal) {
  struct Case { int error; bool copied; };
  for (const Case& c : {Case{EPERM, true}, Case{EOPNOTSUPP, true}, Case{EINVAL, true}, Case{EIO, false}}) {
    ScratchFolder scratch;
    LogCapture log;
    writeFile(scratch.path() / "a", "new");
    writeFile(scratch.path() / "b", "old");
    auto refuse = [&](int, mode_t) {
      errno = c.error;
      return -1;
    };
    if (c.copied) {
      copyFileAtomically(scratch.path() / "a", scratch.path() / "b", refuse);
    } else {
      EXPECT_THROW(copyFileAtomically(scratch.path() / "a", scratch.path() / "b", refuse), fs::filesystem_error);
    }
    EXPECT_EQ(testing::readTextFile(scratch.path() / "b"), c.copied ? "new" : "old") << c.error;
    EXPECT_EQ(entriesIn(scratch.path()), 2u) << "no partial file is left: " << c.error;
    EXPECT_EQ(log.lines().size(), c.copied ? 1u : 0u) << c.error;
  }
}

TEST(MoveFile, PassesOtherErrorsToTheCaller) {
  ScratchFolder scratch;
  writeFile(scratch.path() / "a", "data");
  auto failing = [](const fs::path&, const fs::path&) { throw std::runtime_error("not a file system error"); };
  EXPECT_THROW(moveFileWith(scratch.path() / "a", scratch.path() / "b", failing), std::runtime_error);
  EXPECT_TRUE(fs::exists(scratch.path() / "a"));
  EXPECT_FALSE(fs::exists(scratch.path() / "b"));
}

// A result is written readable by its owner only, and text through a new
// file beside the target; where either lands it has the permissions of the
// file it replaces, or of any new file.
TEST(ReplacedFiles, AReplacedFileKeepsItsModeAndANewOneGetsTheModeOfNewFiles) {
  const std::vector<std::pair<std::string, std::function<void(const fs::path&, const fs::path&)>>> writers = {
      {"move", [](const fs::path& result, const fs::path& target) { moveResultFile(result, target); }},
      {"write", [](const fs::path&, const fs::path& target) { writeFileAtomically(target, "new"); }},
  };
  const struct {
    std::optional<mode_t> existing;  // the target's mode before, none when new
    mode_t mask;
    mode_t expected;
  } cases[] = {{0644, 077, 0644}, {0600, 0, 0600}, {0664, 022, 0664}, {std::nullopt, 022, 0644},
               {std::nullopt, 027, 0640}};
  for (const auto& [name, write] : writers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(name + " over " + std::to_string(c.existing.value_or(0)) + " with mask " +
                   std::to_string(c.mask));
      ScratchFolder scratch;
      const fs::path result = scratch.path() / "result", target = scratch.path() / "target.pdf";
      writeFile(result, "new");
      fs::permissions(result, fs::perms::owner_read | fs::perms::owner_write);
      if (c.existing) {
        writeFile(target, "old");
        fs::permissions(target, static_cast<fs::perms>(*c.existing));
      }
      const mode_t previous = umask(c.mask);
      write(result, target);
      umask(previous);
      EXPECT_EQ(testing::readTextFile(target), "new");
      EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(c.expected));
      // The moved result is gone, and no partial file is left.
      EXPECT_EQ(fs::exists(result), name == "write");
      EXPECT_EQ(entriesIn(scratch.path()), name == "write" ? 2u : 1u);
    }
  }
}

// Writing to a link replaces the file it names and keeps the link, for
// every way a result reaches the user's file; a link that cannot be
// followed is refused with the file and the link as they were.
TEST(WriteThroughLinks, ReplaceTheFileTheLinkNamesOrNothing) {
  const std::vector<std::pair<std::string, std::function<void(const fs::path&, const fs::path&)>>> writers = {
      {"write", [](const fs::path&, const fs::path& target) { writeFileAtomically(target, "new"); }},
      {"move", [](const fs::path& result, const fs::path& target) { moveResultFile(result, target); }},
      {"copy across file systems",
       [](const fs::path& result, const fs::path& target) { moveFileWith(result, target, refuseRename); }},
  };
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    ScratchFolder scratch;
    const fs::path folder = scratch.path();
    fs::create_directories(folder / "real" / "out");
    writeFile(folder / "real" / "doc.pdf", "old");
    fs::create_symlink(folder / "real" / "doc.pdf", folder / "link.pdf");
    fs::create_symlink("link.pdf", folder / "chain.pdf");
    fs::create_symlink("real/out/new.pdf", folder / "dangling.pdf");
    fs::create_symlink("loop-b.pdf", folder / "loop-a.pdf");
    fs::create_symlink("loop-a.pdf", folder / "loop-b.pdf");
    const auto writeResultTo = [&](const fs::path& target) {
      writeFile(folder / "result", "new");
      write(folder / "result", target);
    };

    writeResultTo(folder / "chain.pdf");
    EXPECT_EQ(testing::readTextFile(folder / "real" / "doc.pdf"), "new");
    writeResultTo(folder / "dangling.pdf");
    EXPECT_EQ(testing::readTextFile(folder / "real" / "out" / "new.pdf"), "new");
    EXPECT_THROW(writeResultTo(folder / "loop-a.pdf"), fs::filesystem_error);
    for (const char* link : {"link.pdf", "chain.pdf", "dangling.pdf", "loop-a.pdf", "loop-b.pdf"}) {
      EXPECT_TRUE(fs::is_symlink(folder / link)) << link;
    }
    // Nothing else was left: the result of the refused write is its caller's.
    EXPECT_EQ(entriesIn(folder), 7u);
    EXPECT_EQ(entriesIn(folder / "real"), 2u);
  }
}

// Another user's link in a folder anyone may write to (as /tmp) could name
// any file of the user's; it is not followed, as the system protects such
// links. Making a link another user's takes the superuser.
TEST(WriteThroughLinks, AnotherUsersLinkInASharedFolderIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "making a link another user's needs the superuser";
  ScratchFolder scratch;
  const fs::path shared = scratch.path() / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, static_cast<fs::perms>(01777));
  writeFile(scratch.path() / "profile", "mine");
  fs::create_symlink(scratch.path() / "profile", shared / "report.pdf");
  ASSERT_EQ(lchown((shared / "report.pdf").c_str(), 65534, 65534), 0);
  EXPECT_THROW(writeFileAtomically(shared / "report.pdf", "new"), fs::filesystem_error);
  EXPECT_EQ(testing::readTextFile(scratch.path() / "profile"), "mine");
  // The user's own link there is followed.
  ASSERT_EQ(lchown((shared / "report.pdf").c_str(), 0, 0), 0);
  writeFileAtomically(shared / "report.pdf", "new");
  EXPECT_EQ(testing::readTextFile(scratch.path() / "profile"), "new");
}

TEST(WriteFileAtomically, ReplacesTheFileWholeOrLeavesNothingBehind) {
  ScratchFolder scratch;
  writeFile(scratch.path() / "b", "old");
  writeFileAtomically(scratch.path() / "b", "new text");
  EXPECT_EQ(testing::readTextFile(scratch.path() / "b"), "new text");
  // A folder in the way: the new file is written but cannot take its place.
  fs::create_directories(scratch.path() / "folder" / "inside");
  EXPECT_THROW(writeFileAtomically(scratch.path() / "folder", "text"), fs::filesystem_error);
  EXPECT_TRUE(fs::is_directory(scratch.path() / "folder"));
  EXPECT_EQ(entriesIn(scratch.path()), 2u);
}

TEST(BytesToString, UsesDecimalUnitsWithOneDecimal) {
  struct Case { std::int64_t count; const char* text; };
  for (auto c : {Case{-1, "-"}, Case{0, "0.0 KB"}, Case{1500, "1.5 KB"}, Case{1250, "1.3 KB"},
                 Case{999999, "1000.0 KB"}, Case{1000000, "1.0 MB"}, Case{2500000, "2.5 MB"},
                 Case{1234567890, "1234.6 MB"}}) {
    EXPECT_EQ(bytesToString(c.count), c.text) << c.count;
  }
}

TEST(RedactPath, KeepsOneFolderAndTheExtension) {
  struct Case { const char* path; const char* redacted; };
  for (auto c : {
           Case{"/Users/ann/Documents/Work/Report.PDF", "~/Documents/…/*.pdf"},
           Case{"/Users/ann/Documents/Report.pdf", "~/Documents/*.pdf"},
           Case{"/Users/ann/Report.pdf", "~/*.pdf"},
           Case{"/Users/ann", "~/"},
           Case{"/Users", "/*"},
           Case{"/var/log", "/var/…/*"},
           Case{"/var/log/a.tar.GZ", "/var/…/*.gz"},
           Case{"/.hidden", "/*"},
           Case{"report.pdf", "/*.pdf"},
           Case{"//", "/"},
           Case{"", "<空路径>"},
           Case{"C:\\Users\\ann\\Report.pdf", "/*.pdf"},
           Case{"file:///Users/ann/My%20Files/Report.pdf", "~/My Files/*.pdf"},
           Case{"file://localhost/home/ann/x.pdf", "/home/…/*.pdf"},
           Case{"file://server/share/x.pdf", "/file:/…/*.pdf"},
           Case{"file:///bad%zz/x.pdf", "/file:/…/*.pdf"},
           // Only a short run of letters and digits after the last dot is an extension.
           Case{"/home/ann/My.Secret Report", "/home/…/*"},
           Case{"/home/ann/file.pdf?token=SECRET", "/home/…/*.pdf"},
           Case{"https://host/share/file.pdf#SECRET", "/https:/…/*.pdf"},
           Case{"/home/ann/notes.averyverylongword", "/home/…/*"},
           Case{"/home/ann/archive.", "/home/…/*"},
           // The kept folder name goes into log lines.
           Case{"/evil\n[INFO] fake/x.pdf", "/evil\\n[INFO] fake/…/*.pdf"},
       }) {
    EXPECT_EQ(redactPath(c.path), c.redacted) << c.path;
  }
}

TEST(IsSameFileOnDisk, LinksAndDotsSpellOneFileAndOtherFilesStayApart) {
  ScratchFolder scratch;
  const fs::path folder = scratch.path() / "docs";
  fs::create_directory(folder);
  writeFile(folder / "a.pdf", "a");
  writeFile(folder / "b.pdf", "b");
  fs::create_directory_symlink(folder, scratch.path() / "linked");
  fs::create_symlink(folder / "a.pdf", scratch.path() / "a-link.pdf");
  const fs::path a = folder / "a.pdf";
  struct Case {
    fs::path other;
    bool same;
  };
  for (const Case& c : {Case{scratch.path() / "linked" / "a.pdf", true}, Case{scratch.path() / "a-link.pdf", true},
                        Case{folder / "." / "a.pdf", true}, Case{scratch.path() / "linked" / ".." / "docs" / "a.pdf", true},
                        Case{folder / "b.pdf", false}, Case{folder / "new.pdf", false}, Case{fs::path(), false}}) {
    EXPECT_EQ(isSameFileOnDisk(a, c.other), c.same) << c.other;
  }
  EXPECT_TRUE(isSameFileOnDisk(folder / "new.pdf", scratch.path() / "linked" / "new.pdf")) << "a file not written yet";
}

}  // namespace
}  // namespace folivra
