#include <gtest/gtest.h>

#include "engine_harness.h"
#include "test_pdfs.h"

// Testing mode stays on for the rest of the process once switched on, so
// these tests come last and assume nothing about it beforehand.
namespace zelk::testing {
namespace {

TEST(TestingMode, SwitchedOnAfterLoadingRendersEveryRequestInOrder) {
  TempFolder temp;
  writeTestPdf(temp / "page.pdf", {TestPage{612, 792, 0, "0 0 1 rg 10 10 500 700 re f"}});
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "page.pdf"));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  connection.waitForMessage("/DidFinishLoading");
  runPending();
  // While the first frame waits for the main thread, the next views queue
  // up behind it: in request order each of them is rendered.
  connection.send(viewMessage(400, 300, 1, 1, 0, 0));
  ASSERT_TRUE(waitForQueuedTasks(1));
  ZELK_SetTesting(1);
  const std::vector<double> ys{0, 10, 20, 30, 40};
  for (size_t i = 1; i < ys.size(); ++i) connection.send(viewMessage(400, 300, 1, 1 + 0.5 * i, 0, ys[i]));
  std::vector<double> shown;
  ASSERT_TRUE(runUntil([&] {
    for (auto& frame : connection.frames()) {
      shown.push_back(Json::parse(ZELKFrame_GetMetrics(frame.get()))["y"].get<double>());
    }
    connection.frames().clear();
    return !shown.empty() && shown.back() == ys.back();
  }));
  EXPECT_EQ(shown, ys);
}

TEST(TestingMode, DocumentIdsFollowTheOrderOfCreation) {
  const auto locked = kSamples / "libreoffice-writer-password.pdf";
  if (!std::filesystem::exists(locked)) GTEST_SKIP() << "no sample PDFs";
  ZELK_SetTesting(1);
  TempFolder temp;
  writeTestPdf(temp / "page.pdf", {TestPage{}});
  // The first connection finishes loading last: it waits for its password.
  HostConnection first, second, third;
  ASSERT_TRUE(first.openDocument(locked));
  ASSERT_TRUE(second.openDocument(temp / "page.pdf"));
  ASSERT_TRUE(third.open(0, R"({"isDark": false, "newDocumentInput": []})"));
  first.waitForMessage("getPassword");
  const Json b = second.waitForLoad(), c = third.waitForLoad();
  first.send({{"_name", "getPasswordComplete"}, {"password", "openpassword"}});
  const Json a = first.waitForMessage("documentDimensions");
  const int64_t id = a["documentId"];
  EXPECT_EQ(b["documentId"], id + 1);
  EXPECT_EQ(c["documentId"], id + 2);
}

}  // namespace
}  // namespace zelk::testing
