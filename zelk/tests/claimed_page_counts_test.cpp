// A file whose page tree claims far more pages than it holds: every path
// that counts pages works with those it holds, and stays answerable.

#include <gtest/gtest.h>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

class ClaimedPageCounts : public ::testing::Test {
 protected:
  void SetUp() override {
    TestPage page;
    page.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] >>"};
    writeTestPdf(file_, {page}, {.claimedCount = "2000000000"});
  }
  static Json ask(HostConnection& connection, Json request) {
    return connection.waitForReply(connection.post(std::move(request)));
  }
  // "_success" of the task's end event.
  static bool runTask(HostConnection& processor, Json request) {
    request["_name"] = "/Task.Start";
    const Json reply = ask(processor, std::move(request));
    if (reply["_success"] != true) return false;
    const Json end = processor.waitForAny({"/Task.OnFinished", "/Task.OnCancled"});
    return end["taskId"] == reply["taskId"] && end.value("_success", false);
  }

  TempFolder temp_;
  const fs::path file_ = temp_ / "claims.pdf";
};

TEST_F(ClaimedPageCounts, TheProcessorCountsAndWritesThePagesTheFileHolds) {
  HostConnection processor;
  ASSERT_TRUE(processor.open(1, "{}"));
  const Json properties = ask(processor, {{"_name", "/GetProperties"}, {"url", file_.string()}, {"password", ""},
                                          {"properties", {"pages"}}});
  EXPECT_EQ(properties["data"], (Json{{"pages", 1}}));

  // A page the tree does not hold is outside the file.
  const Json outside = ask(processor, {{"_name", "/Task.Start"}, {"taskType", "Split"}, {"url", file_.string()},
                                       {"output", (temp_ / "never").string()}, {"ranges", {{0, 2}}}});
  EXPECT_EQ(outside["_errorCode"], 6);

  // New files hold the pages with a page tree of their own.
  const struct {
    std::string name;
    Json request;
    fs::path written;
    int pages;
  } cases[] = {
      {"combine", {{"taskType", "Merge"}, {"entries", {{{"url", file_.string()}}, {{"url", file_.string()}}}}, {"output", (temp_ / "both.pdf").string()}}, temp_ / "both.pdf", 2},
      {"split", {{"taskType", "Split"}, {"url", file_.string()}, {"output", (temp_ / "parts").string()}, {"ranges", {{0, 1}}}}, temp_ / "parts" / "claims-1.pdf", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(runTask(processor, c.request));
    EXPECT_EQ(second_reader::qpdfProblems(c.written), "");
    EXPECT_EQ(second_reader::popplerPageCount(c.written), c.pages);
  }
  // A compressed file keeps its own page tree, claim included.
  const auto small = temp_ / "small.pdf";
  EXPECT_TRUE(runTask(processor, {{"taskType", "Compress"}, {"url", file_.string()}, {"output", small.string()}, {"quality", 0.6}}));
  EXPECT_EQ(ask(processor, {{"_name", "/GetProperties"}, {"url", small.string()}, {"properties", {"pages"}}})["data"]["pages"], 1);
  EXPECT_EQ(ask(processor, {{"_name", "/Close"}})["_success"], true);
}

TEST_F(ClaimedPageCounts, TheDocumentFindsItsAnnotatedPagesAndStillCloses) {
  HostConnection document;
  ASSERT_TRUE(document.openDocument(file_));
  ASSERT_EQ(document.waitForLoad()["pageDimensions"].size(), 1u);
  const Json annotated = ask(document, {{"_name", "/GetPagesWithAnnotations"}});
  EXPECT_EQ(annotated["pages"], Json::array({0}));
  EXPECT_EQ(ask(document, {{"_name", "/Close"}})["_success"], true);
  document.close();
  runUntil([&] { return document.closedCalls() > 0; });
}

}  // namespace
}  // namespace zelk::testing
