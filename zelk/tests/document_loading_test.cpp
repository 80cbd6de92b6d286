/*
 * Drives document loading through a host connection, from the opening call to the reply to
 * "/Close", and checks what the host is told. A test writes or picks a PDF, opens it, and waits
 * for the load to end in "documentDimensions", "getPassword" or a "/DidFinishLoading" that carries
 * an error code. Requests are then posted, which gives an id to wait on, or sent, which gives
 * none. Generated files live in a temporary folder made by the test itself; password and
 * multi-page samples come from a shared folder, and tests that need them are skipped when it is
 * absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <fstream>
#include <optional>
#include <set>

#include "engine_harness.h"
#include "second_reader.h"
#include "socket_name.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// Tests below rely on this sample having a single page and opening with "openpassword".
constexpr const char* kPasswordFileName = "libreoffice-writer-password.pdf";

// One file stands for the whole sample folder: tests that open another sample ask this too, so the
// samples have to be present together.
bool haveSamples() { return std::filesystem::exists(kSamples / "minimal-document.pdf"); }

// One way for a load to fail. The file is made by a function rather than up front, because it has
// to land in the temporary folder that the loop creates for that case.
struct FailureCase {
  const char* what;
  std::function<std::filesystem::path(TempFolder&)> make;
  // Expected "_errorCode": 2 when the path gives no regular file to read, 3 when the file was read
  // but is no usable PDF, 5 when its security handler is unknown.
  int code;
};

TEST(DocumentLoading, ReportsEachFailureWithItsCode) {
  const std::vector<FailureCase> cases = {
      {"missing file", [](TempFolder& t) { return t / "absent.pdf"; }, 2},
      {"a folder", [](TempFolder& t) {
         std::filesystem::create_directory(t / "folder.pdf");
         return t / "folder.pdf";
       }, 2},
      // Nothing but a regular file is read: a FIFO would block the open and
      // a device would never end.
      {"a FIFO", [](TempFolder& t) {
         // EXPECT rather than ASSERT, since a fatal assertion returns without a value and would
         // not compile in a lambda that returns a path.
         EXPECT_EQ(::mkfifo((t / "fifo.pdf").c_str(), 0600), 0);
         return t / "fifo.pdf";
       }, 2},
      {"a link to /dev/zero", [](TempFolder& t) {
         std::filesystem::create_symlink("/dev/zero", t / "zero.pdf");
         return t / "zero.pdf";
       }, 2},
      {"a socket", [](TempFolder& t) {
         EXPECT_TRUE(test_files::leaveSocketName(t / "socket.pdf"));
         return t / "socket.pdf";
       }, 2},
      {"not a PDF", [](TempFolder& t) {
         // The unnamed stream is destroyed at the end of this statement, so the text is written
         // out and the file closed before the path is handed back.
         std::ofstream(t / "text.pdf") << "just some words, no PDF at all\n";
         return t / "text.pdf";
       }, 3},
      {"empty file", [](TempFolder& t) {
         // Opening the stream is what creates the file; with nothing written it stays at zero
         // bytes, which is a regular file and so must give 3, not 2.
         std::ofstream(t / "empty.pdf").flush();
         return t / "empty.pdf";
       }, 3},
      {"unknown security handler", [](TempFolder& t) {
         TestPdfOptions locked;
         locked.unknownSecurityHandler = true;
         writeTestPdf(t / "locked.pdf", {TestPage{}}, locked);
         return t / "locked.pdf";
       }, 5},
  };
  // Each case gets its own folder and connection, so no state or error carries over from the one
  // before. A failed ASSERT ends the whole test, not just the case; the trace tells which case it
  // was.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(c.make(temp)));
    const Json result = connection.waitForLoad();
    EXPECT_EQ(result.value("_name", ""), "/DidFinishLoading");
    // The defaults given to value() are chosen to fail: a reply without "_success" reads as true
    // and one without "_errorCode" as 0, which no case expects.
    EXPECT_EQ(result.value("_success", true), false);
    EXPECT_EQ(result.value("_errorCode", 0), c.code);
    EXPECT_TRUE(result["_error"].is_string());
    // A failed load must leave the connection able to answer "/Close" with success.
    const int64_t id = connection.post({{"_name", "/Close"}});
    EXPECT_EQ(connection.waitForReply(id)["_success"], true);
  }
}

// A page tree node over `kid` repeated twice, `levels` deep: few objects,
// but a tree of 2^levels pages whose counts all agree.
std::vector<std::string> repeatedSubtrees(int firstObject, int kid, int levels) {
  std::vector<std::string> objects;
  for (int level = 1; level <= levels; ++level) {
    const int below = level == 1 ? kid : firstObject + level - 2;
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(below) + " 0 R " + std::to_string(below) +
                      " 0 R] /Count " + std::to_string(1 << level) + " >>");
  }
  return objects;
}

// `objects`, then `count` objects that nothing refers to: a file whose
// object count says nothing about its pages.
std::vector<std::string> withUnusedObjects(std::vector<std::string> objects, size_t count) {
  objects.insert(objects.end(), count, "null");
  return objects;
}

// A claimed count of 0 or less fails the load even over a real page, while a count that is too
// high is not believed and the real page is still reported. Loops and shared subtrees must neither
// hang the load nor multiply the page.
TEST(DocumentLoading, PageTreesThatClaimWhatTheyDoNotHoldLoadTheRealPagesOrFail) {
  struct Case {
    const char* what;
    std::vector<TestPage> pages;
    std::string claimedCount;
    std::string extraKids;
    std::vector<std::string> extraObjects;
    size_t minPages, maxPages;  // 0, 0: the load fails with code 3
    // Set only for the damaged file; left empty, the file is written with its normal object list.
    std::optional<size_t> listedObjects = std::nullopt;
  };
  // Object numbers here follow the layout of a one-page file: 2 is the root of the page tree, 3
  // the page, and extra objects start at 5. So "2 0 R" makes the root its own kid, and "34 0 R"
  // hangs the top of the repeated subtrees beside the page. The claimed 1073741825 is 2^30 for
  // that subtree plus 1 for the page itself.
  const std::vector<Case> cases = {
      {"count 0 over one page", {TestPage{}}, "0", "", {}, 0, 0},
      {"count -1", {TestPage{}}, "-1", "", {}, 0, 0},
      {"count 2,000,000,000 over one page", {TestPage{}}, "2000000000", "", {}, 1, 1},
      {"count 3,000,000 over one page", {TestPage{}}, "3000000", "", {}, 1, 1},
      {"a tree that contains itself after its page", {TestPage{}}, "5", "2 0 R", {}, 1, 1},
      {"a tree that is only a loop", {}, "1", "2 0 R", {}, 0, 0},
      // 2^30 pages by count, 35 objects in the file.
      {"one page repeated through shared subtrees", {TestPage{}}, "1073741825", "34 0 R",
       repeatedSubtrees(5, 3, 30), 1, 1},
      {"the same among thousands of unused objects", {TestPage{}}, "1073741825", "34 0 R",
       withUnusedObjects(repeatedSubtrees(5, 3, 30), 5000), 1, 1},
      {"the same, found only when the damaged file is repaired", {TestPage{}}, "1073741825", "34 0 R",
       repeatedSubtrees(5, 3, 30), 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder temp;
    TestPdfOptions options;
    options.claimedCount = c.claimedCount;
    options.extraKids = c.extraKids;
    options.extraObjects = c.extraObjects;
    options.listedObjects = c.listedObjects;
    writeTestPdf(temp / "tree.pdf", c.pages, options);
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(temp / "tree.pdf"));
    const Json result = connection.waitForLoad();
    // maxPages alone decides which outcome is expected, so a case that should load needs it above
    // 0.
    if (c.maxPages == 0) {
      EXPECT_EQ(result.value("_name", ""), "/DidFinishLoading");
      EXPECT_EQ(result.value("_errorCode", 0), 3);
    } else {
      ASSERT_EQ(result.value("_name", ""), "documentDimensions");
      EXPECT_GE(result["pageDimensions"].size(), c.minPages);
      EXPECT_LE(result["pageDimensions"].size(), c.maxPages);
      // Reported dimensions are not enough: once a view is sent, a frame has to arrive for the
      // surviving page too.
      connection.send(viewMessage(400, 300, 1, 1, 0, 0));
      EXPECT_TRUE(connection.waitForFrame());
    }
    const int64_t id = connection.post({{"_name", "/Close"}});
    EXPECT_EQ(connection.waitForReply(id)["_success"], true);
  }
}

// A form of `pages` pages with `fieldsPerPage` text fields each, their
// values without appearances, that asks readers to build them.
void writeLargeForm(const std::filesystem::path& file, int pages, int fieldsPerPage) {
  TestPdfOptions options;
  std::vector<TestPage> testPages(static_cast<size_t>(pages));
  std::string fields;
  // Objects 1 and 2 come first and each page takes two more, so extra objects start at 3 + 2 ×
  // pages. For 60 pages that is 123. The fields must be pushed in the order they are numbered, or
  // the references would point at the wrong objects.
  const int firstField = 3 + 2 * pages;
  for (int p = 0; p < pages; ++p) {
    for (int f = 0; f < fieldsPerPage; ++f) {
      const int number = firstField + p * fieldsPerPage + f;
      const std::string ref = std::to_string(number) + " 0 R";
      // A field and its widget are one object here, so the same reference goes into both the
      // form's field list and the page's annotations.
      fields += ref + " ";
      testPages[static_cast<size_t>(p)].annots.push_back(ref);
      // Fields are 30 high and 36 apart, going down from 760. The twentieth has its top at 76 and
      // its bottom at 46; from the twenty-second on, the bottom would be below 0.
      const int top = 760 - f * 36;
      options.extraObjects.push_back("<< /Type /Annot /Subtype /Widget /F 4 /FT /Tx /DA (/Helv 12 Tf 0 g) /T (f" +
                                     std::to_string(number) + ") /V (Value " + std::to_string(number) +
                                     ") /Rect [72 " + std::to_string(top - 30) + " 272 " + std::to_string(top) +
                                     "] >>");
    }
  }
  // The fields' /DA names the font /Helv, so /DR has to define it for an appearance to be built.
  // The trailing space keeps these entries apart from what follows them in the catalog.
  options.catalogEntries = "/AcroForm << /Fields [" + fields +
                           "] /NeedAppearances true /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                           "/BaseFont /Helvetica >> >> >> >> ";
  writeTestPdf(file, testPages, options);
}

TEST(DocumentLoading, CloseIsAnsweredWhilePagesAreReadAndTheirFieldsDrawn) {
  TempFolder temp;
  writeTestPdf(temp / "long.pdf", std::vector<TestPage>(3000));
  // Few enough pages for one slice of reading: building the appearances
  // is what takes long.
  writeLargeForm(temp / "form.pdf", 60, 20);
  for (const char* name : {"long.pdf", "form.pdf"}) {
    SCOPED_TRACE(name);
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(temp / name));
    // Posted straight after opening, without waiting for the load, so that the request arrives
    // while the work is still going on.
    const int64_t id = connection.post({{"_name", "/Close"}});
    EXPECT_EQ(connection.waitForReply(id)["_success"], true);
    // Closing takes two steps: after the reply the engine asks the host once to close, and only
    // when the host calls close() does the closed call follow.
    ASSERT_TRUE(runUntil([&] { return connection.closeRequests() == 1; }));
    connection.close();
    ASSERT_TRUE(runUntil([&] { return connection.closedCalls() == 1; }));
    // Loading stopped at "/Close": the pages were never reported, and
    // nothing came after the reply.
    for (const Json& m : connection.messages()) EXPECT_NE(m["_name"], "documentDimensions");
    EXPECT_EQ(connection.messages().back()["_name"], "RE:/Close");
  }

  // Left to load, the form is built to its last page.
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "form.pdf"));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  const auto saved = temp / "saved.pdf";
  ASSERT_TRUE(connection.saveAs(saved));
  // The number is 123 + 59 × 20 = 1303, the first field of the last page. Numbers end at 1322, so
  // no other value starts with the same text. Finding it in the saved file shows that appearances
  // were built up to that page.
  EXPECT_NE(second_reader::ghostscriptText(saved.string(), 60).find("Value " + std::to_string(3 + 2 * 60 + 59 * 20)),
            std::string::npos);
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

TEST(DocumentLoading, UnreadableFileIsCodeTwo) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempFolder temp;
  writeTestPdf(temp / "private.pdf", {TestPage{}});
  // The file stays a regular one and only its permissions go, so this reaches code 2 by a failing
  // open rather than by the kind of file.
  std::filesystem::permissions(temp / "private.pdf", std::filesystem::perms::none);
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "private.pdf"));
  EXPECT_EQ(connection.waitForLoad().value("_errorCode", 0), 2);
}

TEST(DocumentLoading, ParamsWithoutFileAreCodeTwo) {
  HostConnection connection;
  // The params are valid JSON but name neither a file nor a new document, which counts the same as
  // a file that cannot be read.
  ASSERT_TRUE(connection.open(0, R"({"isDark": false})"));
  EXPECT_EQ(connection.waitForLoad().value("_errorCode", 0), 2);
}

TEST(DocumentLoading, AsksForThePasswordUntilItIsRight) {
  if (!haveSamples()) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(kSamples / kPasswordFileName, "not it"));
  EXPECT_EQ(connection.waitForLoad().value("_name", ""), "getPassword");
  // The view may come while the password view shows; the first frame
  // follows the load.
  connection.send(viewMessage(400, 300, 1, 1, 0, 0));
  connection.send({{"_name", "getPasswordComplete"}, {"password", "still wrong"}});
  connection.waitForMessage("getPassword");
  connection.send({{"_name", "getPasswordComplete"}, {"password", "openpassword"}});
  const Json dimensions = connection.waitForMessage("documentDimensions");
  EXPECT_EQ(dimensions["pageDimensions"].size(), 1u);
  EXPECT_TRUE(connection.waitForFrame());
  // One request answers the wrong password in the params and one the wrong reply; the right
  // password must not cause a third.
  int passwordRequests = 0;
  for (const Json& m : connection.messages()) passwordRequests += m["_name"] == "getPassword";
  EXPECT_EQ(passwordRequests, 2);
  // A late answer while nothing is awaited changes nothing.
  connection.send({{"_name", "getPasswordComplete"}, {"password", "x"}});
  // This request follows the late password, and its reply has to be the last message: neither
  // another "getPassword" nor new dimensions may come after it.
  const int64_t id = connection.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  connection.waitForReply(id);
  EXPECT_EQ(connection.messages().back()["_name"], "RE:/LifeCycle.Set");
}

TEST(DocumentLoading, RightPasswordInParamsOpensDirectly) {
  if (!haveSamples()) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(kSamples / kPasswordFileName, "openpassword"));
  EXPECT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
}

// Unlike the requests in the next test, "/Close" is not held back until a password arrives.
TEST(DocumentLoading, CloseIsAnsweredWhileWaitingForAPassword) {
  if (!haveSamples()) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(kSamples / kPasswordFileName));
  connection.waitForMessage("getPassword");
  const int64_t id = connection.post({{"_name", "/Close"}});
  EXPECT_EQ(connection.waitForReply(id).value("_success", false), true);
  ASSERT_TRUE(runUntil([&] { return connection.closeRequests() == 1; }));
}

TEST(DocumentLoading, RequestsWaitForThePasswordAndAreAnsweredAfterTheLoad) {
  if (!haveSamples()) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(kSamples / kPasswordFileName));
  connection.waitForMessage("getPassword");
  // Posted ahead of "selectAll", so if the order is kept it is answered before anything is
  // selected, hence the true expected for "isEmpty" below.
  const int64_t waiting = connection.post({{"_name", "/Selection.IsEmpty"}});
  connection.send({{"_name", "selectAll"}});
  const int64_t unknown = connection.post({{"_name", "/No.Such"}});
  // The tab stays usable meanwhile: these are answered at once.
  const int64_t lifeCycle = connection.post({{"_name", "/LifeCycle.Set"}, {"state", "foreground"}});
  connection.waitForReply(lifeCycle);
  // A reply carries the id of its request in "_to"; messages without one read as 0. By now the
  // later "/LifeCycle.Set" has been answered, and the held request must not have been.
  for (const Json& m : connection.messages()) EXPECT_NE(m.value("_to", 0), waiting);
  connection.send({{"_name", "getPasswordComplete"}, {"password", "openpassword"}});
  connection.waitForMessage("documentDimensions");
  // Answered in order, after the load: the select all before it counts.
  EXPECT_EQ(connection.waitForReply(waiting)["isEmpty"], true);
  // A request with an unknown name still gets a reply, a failure with code 1, so the host is not
  // left waiting.
  EXPECT_EQ(connection.waitForReply(unknown)["_errorCode"], 1);
}

// Code 9 belongs to requests made on a document that did not load; the load itself reports its own
// code.
TEST(DocumentLoading, RequestsAfterAFailedLoadFailWithCodeNine) {
  TempFolder temp;
  std::ofstream(temp / "broken.pdf") << "not a PDF at all";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "broken.pdf"));
  // Whether it comes before or after the failure, the answer is the same.
  const int64_t early = connection.post({{"_name", "/Selection.GetDetails"}});
  connection.send({{"_name", "selectAll"}});
  EXPECT_EQ(connection.waitForLoad()["_success"], false);
  const int64_t late = connection.post({{"_name", "/Selection.IsEmpty"}});
  for (const int64_t id : {early, late}) {
    const Json reply = connection.waitForReply(id);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], 9);
  }
  // The sent "selectAll" got no answer, and "/Close" still works.
  for (const Json& m : connection.messages()) EXPECT_NE(m.value("_name", ""), "RE:selectAll");
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Close"}}))["_success"], true);
}

TEST(DocumentLoading, DimensionsOneUpAndTwoUp) {
  TempFolder temp;
  // Letter, A4-ish landscape by /Rotate, and a small page.
  writeTestPdf(temp / "mixed.pdf", {TestPage{612, 792, 0, {}}, TestPage{600, 300, 90, {}}, TestPage{300, 150, 0, {}}});
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "mixed.pdf"));
  const Json oneUp = connection.waitForLoad();
  ASSERT_EQ(oneUp.value("_name", ""), "documentDimensions");
  EXPECT_GT(oneUp["documentId"].get<int64_t>(), 0);
  // Page 1 is 612 × 4/3 + 10 = 826 wide and 792 × 4/3 + 10 = 1066 high. Page 2 is turned by 90, so
  // its 600 × 300 box is laid out as 300 × 600 and gives 410 × 810. Narrower pages are centred:
  // (826 - 410) / 2 = 208. The heights add up to 2086.
  EXPECT_EQ(oneUp["documentDirty"], false);
  // Slots: paper (points × 4/3) plus 10 × 10 units of insets.
  const Json expectedOneUp = Json::parse(R"([
      {"id": 1, "x": 0.0,   "y": 0.0,    "width": 826.0, "height": 1066.0},
      {"id": 2, "x": 208.0,  "y": 1066.0, "width": 410.0, "height": 810.0},
      {"id": 3, "x": 208.0, "y": 1876.0, "width": 410.0, "height": 210.0}])");
  EXPECT_EQ(oneUp["pageDimensions"], expectedOneUp);
  EXPECT_EQ(oneUp["width"], 826.0);
  EXPECT_EQ(oneUp["height"], 2086.0);

  // Changing the layout makes the engine report dimensions again, for the same document id.
  connection.send({{"_name", "viewport"},
                   {"userInitiated", true},
                   {"zoom", 1.0},
                   {"layoutOptions", {{"defaultPageOrientation", 0}, {"twoUpViewEnabled", true}}},
                   {"xOffset", 0.0},
                   {"yOffset", 0.0},
                   {"pinchPhase", 0}});
  const Json twoUp = connection.waitForMessage("documentDimensions");
  // Pages 1 and 2 share a row that is 826 + 410 = 1236 wide and as high as the taller one, 1066.
  // Page 3 is alone in its row and centred in the full width: (1236 - 410) / 2 = 413. The total
  // height is 1066 + 210 = 1276.
  const Json expectedTwoUp = Json::parse(R"([
      {"id": 1, "x": 0.0,   "y": 0.0,    "width": 826.0, "height": 1066.0},
      {"id": 2, "x": 826.0, "y": 0.0,    "width": 410.0, "height": 810.0},
      {"id": 3, "x": 413.0, "y": 1066.0, "width": 410.0, "height": 210.0}])");
  EXPECT_EQ(twoUp["pageDimensions"], expectedTwoUp);
  EXPECT_EQ(twoUp["width"], 1236.0);
  EXPECT_EQ(twoUp["height"], 1276.0);
  EXPECT_EQ(twoUp["documentId"], oneUp["documentId"]);
}

// A page box of zero size and one of 1e30 points both fall back to 612 × 792, which gives the 826
// × 1066 slot, and both pages stay in the list.
TEST(DocumentLoading, AbsurdPageBoxesGiveLetterSlots) {
  TempFolder temp;
  writeTestPdf(temp / "odd.pdf", {TestPage{0, 0, 0, {}}, TestPage{1e30, 1e30, 0, {}}});
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(temp / "odd.pdf"));
  const Json dimensions = connection.waitForLoad();
  ASSERT_EQ(dimensions["pageDimensions"].size(), 2u);
  for (const Json& page : dimensions["pageDimensions"]) {
    EXPECT_EQ(page["width"], 826.0);
    EXPECT_EQ(page["height"], 1066.0);
  }
}

TEST(DocumentLoading, DocumentIdsAreUniqueAcrossConnectionsOnOneFile) {
  TempFolder temp;
  writeTestPdf(temp / "a.pdf", {TestPage{}});
  HostConnection first, second;
  ASSERT_TRUE(first.openDocument(temp / "a.pdf"));
  // The same file is opened by path and by file URL; both forms must load, and the id belongs to
  // the opened document, not to the file.
  ASSERT_TRUE(second.openDocument("file://" + (temp / "a.pdf").string()));
  const Json a = first.waitForLoad(), b = second.waitForLoad();
  ASSERT_EQ(b.value("_name", ""), "documentDimensions");
  EXPECT_NE(a["documentId"], b["documentId"]);
}

TEST(DocumentLoading, EmptyNewDocumentInputIsOneBlankLetterPage) {
  HostConnection connection;
  // The key being present is what asks for a new document: without it, the same params fail with
  // code 2.
  ASSERT_TRUE(connection.open(0, R"({"isDark": false, "newDocumentInput": []})"));
  const Json dimensions = connection.waitForLoad();
  ASSERT_EQ(dimensions.value("_name", ""), "documentDimensions");
  ASSERT_EQ(dimensions["pageDimensions"].size(), 1u);
  EXPECT_EQ(dimensions["pageDimensions"][0]["width"], 826.0);
  EXPECT_EQ(dimensions["pageDimensions"][0]["height"], 1066.0);
}

TEST(DocumentLoading, SamplePagesHaveStableIdsInOrder) {
  if (!haveSamples()) GTEST_SKIP() << "no sample PDFs";
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(kSamples / "pdflatex-4-pages.pdf"));
  const Json dimensions = connection.waitForLoad();
  ASSERT_EQ(dimensions["pageDimensions"].size(), 4u);
  // A set drops duplicates, so four entries at the end mean four different ids.
  std::set<int64_t> ids;
  double y = 0;
  for (const Json& page : dimensions["pageDimensions"]) {
    ids.insert(page["id"].get<int64_t>());
    // Slots are stacked without gaps: each page starts where the heights before it end, and the
    // last sum is the height of the whole document.
    EXPECT_EQ(page["y"].get<double>(), y);
    y += page["height"].get<double>();
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(dimensions["height"].get<double>(), y);
}

}  // namespace
}  // namespace zelk::testing
