// Writes that meet a full disk, and sources whose page trees cannot be
// trusted. A limit on the size of the files the process writes stands in
// for the full disk: writes past it fail as they would there, also the
// last bytes a writer flushes while closing its file.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>
#include <variant>

#include "common/replacement_file.h"
#include "common/utf8_check.h"
#include "document_writer.h"
#include "engine_harness.h"
#include "object_stream_packing.h"
#include "page_picture.h"
#include "pdf_file.h"
#include "second_reader.h"
#include "test_pdfs.h"

// The system's close and fsync as a file system and a program started
// meanwhile see them. Some file systems (network ones, those served by a
// user-space program) report the last write errors only when the file is
// closed: closing the descriptor `failingClose` names reports EIO once. A
// descriptor flushed without close-on-exec would pass to any program the
// process starts meanwhile: such flushes are counted.
namespace {
std::atomic<int> failingClose{-1};
std::atomic<int> inheritableFlushes{0};
}  // namespace

extern "C" int close(int fd) {
  const int closed = static_cast<int>(::syscall(SYS_close, fd));
  int failing = fd;
  if (closed != 0 || !failingClose.compare_exchange_strong(failing, -1)) return closed;
  errno = EIO;
  return -1;
}

extern "C" int fsync(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags >= 0 && !(flags & FD_CLOEXEC)) ++inheritableFlushes;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

// Files written while it lives end at `bytes`; a write past that fails
// (with EFBIG, the signal ignored) as a write onto a full disk does.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    const rlimit limit{bytes, previous_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

// The size of a written output: a file's, or a folder's largest file's.
uintmax_t writtenSize(const fs::path& output) {
  if (!fs::is_directory(output)) return fs::file_size(output);
  uintmax_t largest = 0;
  for (const auto& entry : fs::directory_iterator(output)) largest = std::max(largest, fs::file_size(entry.path()));
  return largest;
}

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Limits that cut a file of `size` bytes in its middle, and in the last
// bytes that writers flush only while closing.
std::vector<rlim_t> cuttingLimits(uintmax_t size) { return {size / 2, size - 16}; }

TEST(ObjectStreamPacking, AFileCutShortIsAFailure) {
  TempFolder temp;
  const auto input = temp / "photos.pdf";
  writePhotoFile(input, {}, {2.0, 2.0, 2.0});
  std::string error;
  const auto pack = [&](const fs::path& output) {
    const int from = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(output.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool packed = packObjectStreams(from, "", to, [](int) { return false; }, error);
    ::close(from);
    ::close(to);
    return packed;
  };
  ASSERT_TRUE(pack(temp / "whole.pdf")) << error;
  for (const rlim_t limit : cuttingLimits(fs::file_size(temp / "whole.pdf"))) {
    SCOPED_TRACE(limit);
    error.clear();
    bool packed;
    {
      FileSizeLimit full(limit);
      packed = pack(temp / "cut.pdf");
    }
    EXPECT_FALSE(packed);
    EXPECT_FALSE(error.empty());
  }
}

// The processor's writers: each request once without a limit to learn the
// size of its output, then again onto a target that exists, with a limit
// that cuts that output.
class ProcessorWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    ASSERT_TRUE(processor_.open(1, "{}"));
  }

  // "_success" of the reply, or of the task's end when it started one.
  bool run(Json request) {
    const Json reply = processor_.waitForReply(processor_.post(std::move(request)));
    if (reply["_success"] != true || !reply.contains("taskId")) return reply["_success"] == true;
    for (;;) {
      const Json end = processor_.waitForAny({"/Task.OnFinished", "/Task.OnCancled"});
      if (end.is_null()) return false;
      if (end["taskId"] == reply["taskId"]) return end.value("_success", false);
    }
  }

  TempFolder temp_;
  HostConnection processor_;
};

TEST_F(ProcessorWrites, AFullDiskIsAFailureThatReplacesNothingAndLeavesNoFile) {
  std::vector<TestPage> pages(40);
  for (TestPage& page : pages) {
    page.content = "BT /F1 24 Tf 72 700 Td (A page of its own) Tj ET";
    page.resources = kHelveticaResources;
  }
  writeTestPdf(temp_ / "pages.pdf", pages);
  writePhotoFile(temp_ / "photos.pdf", {}, std::vector<double>(4, 2.0));
  const auto source = [&](const char* name) { return (temp_ / name).string(); };
  const struct {
    std::string name;
    Json request;  // without "output"
    bool folder;
  } cases[] = {
      {"combine", {{"_name", "/Task.Start"}, {"taskType", "Merge"}, {"entries", {{{"url", source("pages.pdf")}}, {{"url", source("photos.pdf")}}}}}, false},
      {"split", {{"_name", "/Task.Start"}, {"taskType", "Split"}, {"url", source("pages.pdf")}, {"ranges", {{0, 40}, {0, 1}}}}, true},
      {"compress", {{"_name", "/Task.Start"}, {"taskType", "Compress"}, {"url", source("photos.pdf")}, {"quality", 0.6}}, false},
      {"protect", {{"_name", "/SetPassword"}, {"url", source("pages.pdf")}, {"password", ""}, {"newPassword", "s3cret"}}, false},
      {"remove a password", {{"_name", "/SetPassword"}, {"url", source("photos.pdf")}, {"password", ""}, {"newPassword", ""}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json probe = c.request;
    probe["output"] = source("probe");
    ASSERT_TRUE(run(probe));
    const uintmax_t size = writtenSize(temp_ / "probe");
    fs::remove_all(temp_ / "probe");
    for (const rlim_t limit : cuttingLimits(size)) {
      SCOPED_TRACE(limit);
      const auto target = temp_ / "target";
      if (!c.folder) std::ofstream(target) << "the file before";
      Json request = c.request;
      request["output"] = target.string();
      bool succeeded;
      {
        FileSizeLimit full(limit);
        succeeded = run(request);
      }
      EXPECT_FALSE(succeeded);
      if (c.folder) {
        EXPECT_FALSE(fs::exists(target));
      } else {
        EXPECT_EQ(fileBytes(target), "the file before");
      }
      // No temporary file stays behind.
      const std::vector<std::string> left = c.folder ? std::vector<std::string>{"pages.pdf", "photos.pdf"}
                                                     : std::vector<std::string>{"pages.pdf", "photos.pdf", "target"};
      EXPECT_EQ(namesIn(temp_ / "."), left);
      fs::remove_all(target);
    }
  }
}

TEST(FullDiskSaves, ASaveThatMeetsAFullDiskLeavesTheFileAsItWas) {
  ZELK_SetTesting(1);
  TempFolder temp;
  std::vector<TestPage> pages(20);
  for (TestPage& page : pages) page.content = "0 0 1 rg 10 10 50 50 re f";
  writeTestPdf(temp / "original.pdf", pages);
  const std::string original = fileBytes(temp / "original.pdf");
  // Opens a copy of the original, changes it and saves it over itself.
  const auto changeAndSave = [&](const fs::path& file, const Json& change, std::optional<rlim_t> limit) {
    fs::copy_file(temp / "original.pdf", file, fs::copy_options::overwrite_existing);
    HostConnection document;
    EXPECT_TRUE(document.openDocument(file));
    document.waitForLoad();
    EXPECT_EQ(document.waitForReply(document.post(change))["_success"], true);
    Json saved;
    {
      std::optional<FileSizeLimit> full;
      if (limit) full.emplace(*limit);
      saved = document.waitForReply(document.post({{"_name", "/Document.Save"}}));
    }
    document.waitForReply(document.post({{"_name", "/Close"}}));
    document.close();
    runUntil([&] { return document.closedCalls() > 0; });
    return saved["_success"] == true;
  };
  const struct {
    std::string name;
    Json change;
  } cases[] = {
      {"an incremental save", {{"_name", "/Document.SetMetaEntries"}, {"entries", {{"Title", "A title of its own"}}}}},
      {"a rewrite with a new password", {{"_name", "/Document.SetPassword"}, {"password", "s3cret"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(changeAndSave(temp / "probe.pdf", c.change, std::nullopt));
    const uintmax_t size = fs::file_size(temp / "probe.pdf");
    fs::remove(temp / "probe.pdf");
    for (const rlim_t limit : cuttingLimits(size)) {
      SCOPED_TRACE(limit);
      EXPECT_FALSE(changeAndSave(temp / "target.pdf", c.change, limit));
      EXPECT_EQ(fileBytes(temp / "target.pdf"), original);
      EXPECT_EQ(namesIn(temp / "."), (std::vector<std::string>{"original.pdf", "target.pdf"}));
    }
  }
}

// The private copy a changed document reads from takes room only where a
// save still fits: on a disk with room for one more file as large as the
// document's, but not for two, the copy goes elsewhere and the document
// still saves over its file. A small file system of its own stands for the
// disk, mounted where only one thread sees it.
TEST(FullDiskSaves, APrivateCopyLeavesRoomForTheSave) {
  ZELK_SetTesting(1);
  TempFolder temp;
  const fs::path file = temp / "doc.pdf";
  std::string content;
  while (content.size() < (size_t{3} << 19)) content += "0 0 1 rg 10 10 50 50 re f\n";
  bool mounted = false;
  std::string fault;
  std::thread([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", (temp / "").c_str(), "tmpfs", 0, "size=4m") != 0) {
      return;
    }
    mounted = true;
    writeTestPdf(file, {{.content = content}, TestPage{}});
    OpenError error;
    const auto opened = PdfFile::open(file.string(), error);
    if (!opened) return void(fault = "does not open: " + error.text);
    auto lock = opened->lock();
    if (!opened->readFromPrivateCopy()) return void(fault = "no private copy");
    WriteRequest request;
    request.target = file.string();
    request.ownFile = true;
    request.readFromWritten = true;
    request.modDate = saveDate(true);
    const WriteOutcome outcome = writeDocument(*opened, request);
    if (!outcome.ok()) return void(fault = "the save failed: " + outcome.error);
    fault = second_reader::qpdfProblems(file.string());
  }).join();
  if (!mounted) GTEST_SKIP() << "no file system of its own can be mounted here";
  EXPECT_EQ(fault, "");
}

}  // namespace
}  // namespace zelk::testing

namespace zelk::testing {
namespace {

// The temporary file of a save is written through the descriptor it was
// made with; its name, which others may swap in a shared folder, is only
// renamed, and only while it still holds that file.
TEST(TemporaryFiles, WriteThroughTheirDescriptorAndReplaceOnlyWhileTheirNameHoldsThem) {
  enum class Swap { none, link, file };
  for (const Swap swap : {Swap::none, Swap::link, Swap::file}) {
    TempFolder temp;
    const auto target = temp / "target.pdf";
    const auto victim = temp / "victim";
    std::ofstream(victim) << "victim";
    std::ofstream(target) << "old";
    bool replaced = false;
    {
      folivra::ReplacementFile temporary(target);
      ASSERT_TRUE(temporary.made());
      const std::string name = temporary.path();
      if (swap != Swap::none) std::filesystem::remove(name);
      if (swap == Swap::link) std::filesystem::create_symlink(victim, name);
      if (swap == Swap::file) std::ofstream(name) << "planted";
      ASSERT_TRUE(folivra::writeAll(temporary.descriptor(), "new", 3));
      replaced = temporary.replace(target);
      if (!replaced) EXPECT_EQ(errno, ELOOP);
    }
    const auto text = [](const std::filesystem::path& path) {
      std::ifstream file(path);
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(replaced, swap == Swap::none) << int(swap);
    EXPECT_EQ(text(target), replaced ? "new" : "old") << int(swap);
    EXPECT_FALSE(std::filesystem::is_symlink(target)) << int(swap);
    EXPECT_EQ(text(victim), "victim") << int(swap);
    // Nothing is left at the temporary name, the planted things included.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp / ""), {}), 2) << int(swap);
  }
}

// The temporary lies beside its target under a name made from the target's,
// cut to whole characters where the target's own is long, and ends with
// the permissions its writer asks for.
TEST(TemporaryFiles, TakeTheirNameFromTheTargetAndThePermissionsAskedFor) {
  using Naming = folivra::ReplacementFile::Naming;
  using Permissions = folivra::ReplacementFile::Permissions;
  std::string longName;
  while (longName.size() < 246) longName += "\u00e9";  // two bytes each
  const struct {
    std::string target;
    std::variant<Naming, std::string> naming;  // or a marker
    std::string start, end;                    // of the name, around the random part
  } names[] = {{"a.pdf", Naming::afterTarget, ".a.pdf.", ""},
               {"a.pdf", Naming::keepingExtension, ".a.", ".pdf"},
               {"prefs.json", ".partial-", "prefs.json.partial-", ""},
               {longName + ".json", ".partial-", longName.substr(0, 190) + ".partial-", ""}};
  for (const auto& c : names) {
    SCOPED_TRACE(c.target.substr(0, 20));
    TempFolder temp;
    std::optional<folivra::ReplacementFile> file;
    if (const auto* naming = std::get_if<Naming>(&c.naming))
      file.emplace(temp / c.target, *naming);
    else
      file.emplace(temp / c.target, std::get<std::string>(c.naming));
    ASSERT_TRUE(file->made()) << std::strerror(file->error());
    const std::string name = fs::path(file->path()).filename().string();
    EXPECT_TRUE(name.starts_with(c.start) && name.ends_with(c.end)) << name;
    EXPECT_EQ(name.size(), c.start.size() + 6 + c.end.size()) << name;
    EXPECT_TRUE(folivra::isValidUtf8(name)) << name;
    EXPECT_EQ(fs::path(file->path()).parent_path() / "", temp / "");
  }

  const auto mode = [](int bits) { return static_cast<fs::perms>(bits); };
  const struct {
    Permissions permissions;
    std::optional<fs::perms> existing;  // of the target before; none when new
    std::optional<mode_t> given;        // by the writer to the descriptor
    mode_t mask;
    fs::perms expected;
  } modes[] = {{Permissions::ofTargetOrNewFile, mode(0640), {}, 022, mode(0640)},
               {Permissions::ofTargetOrNewFile, {}, {}, 027, mode(0640)},
               {Permissions::ofTargetOrPrivate, mode(0644), {}, 077, mode(0644)},
               {Permissions::ofTargetOrPrivate, {}, {}, 022, mode(0600)},
               {Permissions::asGiven, mode(0600), 0644, 022, mode(0644)},
               {Permissions::asGiven, {}, 0604, 077, mode(0604)}};
  for (const auto& c : modes) {
    SCOPED_TRACE(static_cast<int>(c.permissions));
    TempFolder temp;
    const auto target = temp / "target.pdf";
    if (c.existing) {
      std::ofstream(target) << "old";
      fs::permissions(target, *c.existing);
    }
    const mode_t previous = ::umask(c.mask);
    bool replaced = false;
    {
      folivra::ReplacementFile file(target);
      if (c.given) ASSERT_EQ(::fchmod(file.descriptor(), *c.given), 0);
      replaced = folivra::writeAll(file.descriptor(), "new", 3) && file.replace(target, c.permissions);
    }
    ::umask(previous);
    ASSERT_TRUE(replaced) << std::strerror(errno);
    EXPECT_EQ(fs::status(target).permissions(), c.expected);
    EXPECT_EQ(namesIn(temp / ""), std::vector<std::string>{"target.pdf"});
  }
}

// Saves and compression reach their files through descriptors alone: they
// work where /proc is not mounted, as in some sandboxes. One thread gets a
// mount namespace of its own with /proc hidden, and saves there.
TEST(TemporaryFiles, SavesAndPackingNeedNoProcFileSystem) {
  ZELK_SetTesting(1);
  TempFolder temp;
  std::vector<TestPage> pages(3);
  for (TestPage& page : pages) page.content = "0 0 1 rg 10 10 50 50 re f";
  writeTestPdf(temp / "original.pdf", pages);
  bool hidden = false;
  std::vector<std::string> faults;
  std::thread([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
      return;
    }
    hidden = !fs::exists("/proc/self");
    if (!hidden) return;
    OpenError error;
    const auto file = PdfFile::open((temp / "original.pdf").string(), error);
    if (!file) return faults.push_back("the original does not open: " + error.text);
    auto lock = file->lock();
    const struct {
      std::string target;
      std::optional<std::string> newPassword;
    } saves[] = {{"incremental.pdf", std::nullopt}, {"protected.pdf", "s3cret"}};
    for (const auto& save : saves) {
      WriteRequest request;
      request.target = (temp / save.target).string();
      request.newPassword = save.newPassword;
      request.modDate = saveDate(true);
      const WriteOutcome outcome = writeDocument(*file, request);
      if (!outcome.ok()) faults.push_back(save.target + ": " + outcome.error);
    }
    folivra::ReplacementFile original(temp / "packed.pdf"), packed(temp / "packed.pdf");
    std::string packing;
    if (!original.copyFrom((temp / "original.pdf").string()) ||
        !packObjectStreams(original.descriptor(), "", packed.descriptor(), [](int) { return false; }, packing)) {
      return faults.push_back("packing: " + packing);
    }
    if (const std::string fault = writtenFileFault(packed.descriptor(), 3, ""); !fault.empty()) faults.push_back(fault);
    if (!packed.replace(temp / "packed.pdf")) faults.push_back(std::string("packed: ") + std::strerror(errno));
  }).join();
  if (!hidden) GTEST_SKIP() << "/proc cannot be hidden here (no mount namespace)";
  EXPECT_EQ(faults, std::vector<std::string>{});
  for (const char* name : {"incremental.pdf", "packed.pdf"}) {
    EXPECT_EQ(second_reader::qpdfProblems((temp / name).string()), "") << name;
  }
  EXPECT_EQ(second_reader::qpdfProblems((temp / "protected.pdf").string(), "s3cret"), "");
}

// An exported picture replaces its file through a new one beside it: the
// file replaced keeps who may read it, a new one is as readable as any new
// file, and a name as long as the folder takes still saves.
TEST(PictureFiles, KeepTheReplacedFilesPermissionsAndTakeAnyNameTheFolderTakes) {
  std::string longName;
  while (longName.size() < 250) longName += "\u00e9";  // two bytes each
  const auto mode = [](int bits) { return static_cast<fs::perms>(bits); };
  const struct {
    std::string name;
    std::optional<fs::perms> existing;  // of a file there before
    mode_t mask;
    fs::perms expected;
  } cases[] = {{"private.png", mode(0600), 022, mode(0600)},
               {"shared.png", mode(0664), 077, mode(0664)},
               {"new.png", {}, 027, mode(0640)},
               {longName + ".png", {}, 022, mode(0644)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    TempFolder temp;
    const auto target = temp / c.name;
    if (c.existing) {
      std::ofstream(target) << "old";
      fs::permissions(target, *c.existing);
    }
    const mode_t previous = ::umask(c.mask);
    const bool written = writeFileReplacing(target.string(), {'n', 'e', 'w'});
    ::umask(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(target).permissions(), c.expected);
    EXPECT_EQ(namesIn(temp / ""), std::vector<std::string>{c.name});
  }
}

// A write the file system refuses only as the file is closed never takes
// the target's place, and no partial file is left.
TEST(TemporaryFiles, AWriteErrorReportedOnClosingLeavesTheTargetAsItWas) {
  TempFolder temp;
  const auto target = temp / "notes.txt";
  std::ofstream(target) << "old";
  {
    folivra::ReplacementFile file(target);
    ASSERT_TRUE(folivra::writeAll(file.descriptor(), "new", 3));
    failingClose = file.descriptor();
    EXPECT_FALSE(file.replace(target));
    EXPECT_EQ(errno, EIO);
  }
  failingClose = -1;
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old");
  EXPECT_EQ(namesIn(temp / "."), std::vector<std::string>{"notes.txt"});
}

// The program starts others (a browser for a link) while files are written
// on other threads: no descriptor a write opens passes to them.
TEST(TemporaryFiles, ADescriptorOfAWriteClosesOnExec) {
  TempFolder temp;
  const auto target = temp / "prefs.json";
  inheritableFlushes = 0;
  folivra::ReplacementFile file(target, ".partial-");
  ASSERT_TRUE(folivra::writeAll(file.descriptor(), "{}", 2));
  ASSERT_TRUE(file.replace(target, folivra::ReplacementFile::Permissions::ofTargetOrPrivate))
      << std::strerror(errno);
  EXPECT_EQ(inheritableFlushes.load(), 0);
}

}  // namespace
}  // namespace zelk::testing
