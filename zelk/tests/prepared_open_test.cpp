/*
 * Checks that a document prepared ahead of time goes to one connection only, gives way to a
 * changed file, and is closed when the engine shuts down. Most tests prepare a path through the
 * engine's C interface, open it over a host connection and judge the first load message.
 * Preparation runs in the background, so the shutdown test watches the process's open descriptors
 * to see when a file is held. The engine is shared by the whole process, which is why the test
 * that stops it starts it again.
 */
#include "prepared_opens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

std::vector<TestPage> pagesOfWidths(const std::vector<double>& widths) {
  std::vector<TestPage> pages;
  for (double width : widths) pages.push_back(TestPage{.width = width});
  return pages;
}

TEST(PreparedOpen, IsTakenOnceByTheConnectionOfItsPath) {
  startEngine();
  TempFolder temp;
  const std::string path = (temp / "doc.pdf").string();
  writeTestPdf(path, pagesOfWidths({300, 400}));
  PreparedOpens& opens = PreparedOpens::instance();
  EXPECT_FALSE(opens.take(path)) << "nothing prepared";
  opens.prepare(path);
  // Preparing the same path twice still leaves one document to take: the first take below succeeds
  // and the second finds nothing.
  opens.prepare(path);
  EXPECT_TRUE(opens.take(path));
  EXPECT_FALSE(opens.take(path)) << "one preparation, taken twice";

  // Through the engine's interface: the first connection takes it, a second
  // one on the same file opens its own document.
  ZELK_PrepareDocument(path.c_str());
  for (int i = 0; i < 2; ++i) {
    // The connection lives for one round of the loop, so the second opens the file after the first
    // is gone.
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(path));
    const Json result = connection.waitForLoad();
    ASSERT_EQ(result.value("_name", ""), "documentDimensions") << result.dump();
    EXPECT_EQ(result["pageDimensions"].size(), 2u);
  }
}

// Whenever the file changes after it was prepared, the connection shows
// what is on disk when it opens, never the prepared file.
TEST(PreparedOpen, AFileChangedSinceIsOpenedAfresh) {
  startEngine();
  struct Change {
    const char* what;
    std::function<void(const std::filesystem::path&, TempFolder&)> apply;
    int pages;  // 0: the load fails
  };
  // The prepared file has two pages, so a result of one page, three pages or a failed load cannot
  // come from it.
  const std::vector<Change> changes{
      {"replaced by another file",
       [](const std::filesystem::path& path, TempFolder& temp) {
         // Written under another name and renamed over the path, so a descriptor already open on
         // the old file would still read the old two pages.
         writeTestPdf(temp / "other.pdf", pagesOfWidths({500}));
         std::filesystem::rename(temp / "other.pdf", path);
       },
       1},
      {"rewritten in place",
       [](const std::filesystem::path& path, TempFolder&) { writeTestPdf(path, pagesOfWidths({500, 510, 520})); },
       3},
      {"removed", [](const std::filesystem::path& path, TempFolder&) { std::filesystem::remove(path); }, 0},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TempFolder temp;
    const std::filesystem::path path = temp / "doc.pdf";
    writeTestPdf(path, pagesOfWidths({300, 400}));
    ZELK_PrepareDocument(path.c_str());
    // Nothing waits for the preparation first: the change may land before, during or after it, and
    // the expected result is the same.
    change.apply(path, temp);
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(path));
    const Json result = connection.waitForLoad();
    if (change.pages == 0) {
      EXPECT_EQ(result.value("_success", true), false) << result.dump();
      EXPECT_EQ(result.value("_errorCode", 0), 2);
    } else {
      ASSERT_EQ(result.value("_name", ""), "documentDimensions") << result.dump();
      EXPECT_EQ(result["pageDimensions"].size(), static_cast<size_t>(change.pages));
    }
  }
}

TEST(PreparedOpen, APreparedPasswordFileStillAsksAndABrokenOneStillFails) {
  startEngine();
  ZELK_PrepareDocument((kSamples / "libreoffice-writer-password.pdf").c_str());
  HostConnection locked;
  ASSERT_TRUE(locked.openDocument(kSamples / "libreoffice-writer-password.pdf"));
  EXPECT_EQ(locked.waitForLoad().value("_name", ""), "getPassword");
  locked.send({{"_name", "getPasswordComplete"}, {"password", "openpassword"}});
  EXPECT_EQ(locked.waitForMessage("documentDimensions")["pageDimensions"].size(), 1u);

  TempFolder temp;
  const std::filesystem::path broken = temp / "broken.pdf";
  writeTestPdf(temp / "whole.pdf", pagesOfWidths({300}));
  // A PDF's trailer stands at its end, so the first 40 bytes alone give no way to find the page.
  // The cut comes before the rename, so the path prepared below never holds a whole file.
  std::filesystem::resize_file(temp / "whole.pdf", 40);
  std::filesystem::rename(temp / "whole.pdf", broken);
  ZELK_PrepareDocument(broken.c_str());
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(broken));
  const Json result = connection.waitForLoad();
  EXPECT_EQ(result.value("_success", true), false) << result.dump();
  EXPECT_EQ(result.value("_errorCode", 0), 3);
}

bool fileIsOpen(const std::filesystem::path& path) {
  std::error_code error;
  // Linux lists a process's open descriptors here as symbolic links. If the folder cannot be
  // opened, the loop has no rounds and the answer is false.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    std::error_code ignored;
    // A descriptor closed in the meantime yields an empty path, which matches nothing. The link
    // holds the resolved absolute path, so the argument must be in that form too.
    if (std::filesystem::read_symlink(fd.path(), ignored) == path) return true;
  }
  return false;
}

// Preparations run on threads of their own, which post nothing to wait on.
bool becomesTrue(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so it gets at least one try, and a true result
  // counts even when it comes late.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A file nobody asked for is not held open past the engine's shutdown.
TEST(PreparedOpen, AnUnclaimedPreparationIsClosedAtShutdown) {
  startEngine();
  TempFolder temp;
  const std::filesystem::path path = temp / "doc.pdf";
  writeTestPdf(path, pagesOfWidths({300, 400}));
  ZELK_PrepareDocument(path.c_str());
  // The file must first be seen open; otherwise the check after shutdown would pass without
  // anything having been held.
  ASSERT_TRUE(becomesTrue([&] { return fileIsOpen(path); }));
  static bool done;
  // The callbacks capture nothing, so they share a static flag. Its initial value is set once per
  // process, hence the reset for repeated runs.
  done = false;
  ZELK_Shutdown([] { done = true; });
  ASSERT_TRUE(runUntil([] { return done; }));
  EXPECT_TRUE(becomesTrue([&] { return !fileIsOpen(path); }));
  // Later tests of this process need a running engine.
  ASSERT_EQ(ZELK_Start(nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zelk::testing
