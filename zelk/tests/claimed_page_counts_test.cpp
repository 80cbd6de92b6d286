// A file whose page tree claims far more pages than it holds: every path
// that counts pages works with those it holds, and stays answerable.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

namespace fs = std::filesystem;

// Files whose page tree claims more pages than it holds.
struct ClaimingFile {
  std::string name;
  TestPdfOptions options;
  int pages;  // the pages the file holds
};

std::vector<ClaimingFile> claimingFiles() {
  // Claims at the root only: one page, two thousand million claimed.
  ClaimingFile atRoot{"at the root", {.claimedCount = "2000000000"}, 1};
  // A claim inside the tree: the root's second kid is a node that claims two
  // thousand million pages and holds one; a page follows it, which a lookup
  // by those claims cannot reach.
  ClaimingFile inside{"inside the tree",
                      {.claimedCount = "2000000002",
                       .extraKids = "5 0 R 7 0 R",
                       .extraObjects = {"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count 2000000000 >>",
                                        "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 300 300] >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"}},
                      3};
  return {atRoot, inside};
}

class ClaimedPageCounts : public ::testing::Test {
 protected:
  void write(const ClaimingFile& claiming) {
    TestPage page;
    page.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] >>"};
    writeTestPdf(file_, {page}, claiming.options);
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
  for (const ClaimingFile& claiming : claimingFiles()) {
    SCOPED_TRACE(claiming.name);
    write(claiming);
    const int pages = claiming.pages;
    const Json properties = ask(processor, {{"_name", "/GetProperties"}, {"url", file_.string()}, {"password", ""},
                                            {"properties", {"pages"}}});
    EXPECT_EQ(properties["data"], (Json{{"pages", pages}}));

    // A page the tree does not hold is outside the file.
    const Json outside = ask(processor, {{"_name", "/Task.Start"}, {"taskType", "Split"}, {"url", file_.string()},
                                         {"output", (temp_ / "never").string()}, {"ranges", {{0, pages + 1}}}});
    EXPECT_EQ(outside["_errorCode"], 6);

    // New files hold every page, with a page tree of their own.
    const fs::path both = temp_ / "both.pdf";
    EXPECT_TRUE(runTask(processor, {{"taskType", "Merge"},
                                    {"entries", {{{"url", file_.string()}}, {{"url", file_.string()}}}},
                                    {"output", both.string()}}));
    EXPECT_EQ(second_reader::qpdfProblems(both), "");
    EXPECT_EQ(second_reader::popplerPageCount(both), 2 * pages);

    const fs::path parts = temp_ / "parts";
    fs::remove_all(parts);
    Json eachPage = Json::array();
    for (int i = 0; i < pages; ++i) eachPage.push_back({i, i + 1});
    EXPECT_TRUE(runTask(processor, {{"taskType", "Split"}, {"url", file_.string()}, {"output", parts.string()},
                                    {"ranges", eachPage}}));
    for (int i = 1; i <= pages; ++i) {
      const fs::path part = parts / ("claims-" + std::to_string(i) + ".pdf");
      EXPECT_EQ(second_reader::qpdfProblems(part), "") << part;
      EXPECT_EQ(second_reader::popplerPageCount(part), 1) << part;
    }

    // A compressed file holds the same pages: a rewritten one states the
    // counts it holds, and one that would not shrink is the source's own
    // bytes, claims included.
    const auto small = temp_ / "small.pdf";
    EXPECT_TRUE(runTask(processor, {{"taskType", "Compress"}, {"url", file_.string()}, {"output", small.string()},
                                    {"quality", 0.6}}));
    EXPECT_EQ(ask(processor, {{"_name", "/GetProperties"}, {"url", small.string()}, {"properties", {"pages"}}})["data"]["pages"],
              pages);
    if (fileBytes(small) != fileBytes(file_)) {
      EXPECT_EQ(second_reader::qpdfProblems(small), "");
      EXPECT_EQ(second_reader::popplerPageCount(small), pages);
    }
  }
  EXPECT_EQ(ask(processor, {{"_name", "/Close"}})["_success"], true);
}

TEST_F(ClaimedPageCounts, TheDocumentFindsItsAnnotatedPagesAndStillCloses) {
  for (const ClaimingFile& claiming : claimingFiles()) {
    SCOPED_TRACE(claiming.name);
    write(claiming);
    HostConnection document;
    ASSERT_TRUE(document.openDocument(file_));
    const Json loaded = document.waitForLoad();
    ASSERT_EQ(loaded["pageDimensions"].size(), static_cast<size_t>(claiming.pages));
    const Json annotated = ask(document, {{"_name", "/GetPagesWithAnnotations"}});
    EXPECT_EQ(annotated["pages"], Json::array({0}));

    // The organizer inserts every page the file holds, and no other.
    constexpr int64_t kOtherFile = int64_t{1} << 31;
    const Json uris = {{{"url", file_.string()}, {"password", ""}}};
    const Json outside = ask(document, {{"_name", "/Document.ReorganizePages"},
                                        {"entries", {0, kOtherFile + claiming.pages}}, {"uris", uris}});
    EXPECT_EQ(outside["_errorCode"], 6);
    Json entries = Json::array({0});
    for (int i = 0; i < claiming.pages; ++i) entries.push_back(kOtherFile + i);
    const size_t before = document.messages().size();
    EXPECT_EQ(ask(document, {{"_name", "/Document.ReorganizePages"}, {"entries", entries}, {"uris", uris}})["_success"],
              true);
    size_t shown = 0;
    for (size_t i = before; i < document.messages().size(); ++i) {
      if (document.messages()[i]["_name"] == "documentDimensions") shown = document.messages()[i]["pageDimensions"].size();
    }
    EXPECT_EQ(shown, static_cast<size_t>(claiming.pages) + 1);
    EXPECT_EQ(ask(document, {{"_name", "/Close"}})["_success"], true);
    document.close();
    runUntil([&] { return document.closedCalls() > 0; });
  }
}

}  // namespace
}  // namespace zelk::testing
