#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "engine_harness.h"
#include "test_paths.h"

namespace zelk::testing {
namespace {

// The damaged and hostile files the fuzzers start from (truncated, bit
// flipped, broken cross-reference tables and object streams, looping page
// trees, huge sizes, bad encryption, deep nesting) and every input a fuzzer
// found: each must load or fail with a load code, and a loaded one must
// render, search and answer requests like any other document.
std::vector<std::filesystem::path> corpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(test_paths::sourceDir()) + "/fuzz/corpus/pdf")) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void expectAnswered(HostConnection& connection, Json request) {
  const Json reply = connection.waitForReply(connection.post(std::move(request)));
  ASSERT_TRUE(reply.contains("_success")) << reply.dump();
  EXPECT_TRUE(reply["_success"].is_boolean()) << reply.dump();
}

TEST(MalformedFiles, EachLoadsOrFailsWithACodeAndALoadedOneWorks) {
  const std::vector<std::filesystem::path> files = corpusFiles();
  ASSERT_FALSE(files.empty());
  int loaded = 0;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    const Json outcome = connection.waitForLoad();
    const std::string name = outcome.value("_name", "");
    if (name == "/DidFinishLoading") {
      EXPECT_EQ(outcome.value("_success", true), false);
      EXPECT_TRUE((std::set<int>{2, 3, 5}).count(outcome.value("_errorCode", 0))) << outcome.dump();
      continue;
    }
    if (name == "getPassword") continue;
    ASSERT_EQ(name, "documentDimensions");
    const Json& pages = outcome["pageDimensions"];
    ASSERT_TRUE(pages.is_array());
    if (pages.empty()) continue;  // the application refuses a document without pages
    ++loaded;
    connection.send(viewMessage(160, 240, 1, 0.1, 0, 0));
    ASSERT_TRUE(connection.waitForFrame());
    connection.send({{"_name", "/Find.Start"}, {"text", "the"}, {"caseSensitive", false}, {"contextLength", 48}});
    for (;;) {
      const Json progress = connection.waitForMessage("/Find.Progress");
      ASSERT_TRUE(progress.is_object());
      if (progress.value("finded", -1) == progress.value("total", -2)) break;
    }
    connection.send({{"_name", "selectAll"}});
    expectAnswered(connection, {{"_name", "/Selection.GetDetails"}});
    const Json pageId = pages[0]["id"];
    expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}});
    expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pageId}});
    expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "OUTLINE"}});
  }
  // The intact seed and the mildly damaged ones open: the check above ran.
  EXPECT_GT(loaded, 0);
}

}  // namespace
}  // namespace zelk::testing
