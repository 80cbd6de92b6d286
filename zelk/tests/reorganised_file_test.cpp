#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

constexpr int64_t kOtherFile = int64_t{1} << 31;
constexpr int64_t kBlank = 65535;
constexpr int64_t kTurn = int64_t{1} << 24;

const char* const kNumbers[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};

// Five pages reading "Page ONE" to "Page FIVE" (page i is object 3 + 2 i),
// with an outline of destination arrays, a GoTo action, a named
// destination and a nested item; named destinations; links on the first page; an open action; and
// form fields: "one" on the first page, "two" on the second, "four" on the
// fourth, and "shared" with a widget on each of those two pages; and a
// structure tree with an element on the second page (one of its marked
// contents on the fourth) and one on the fourth. What only the fourth page
// holds is marked "FOUR".
void writeFivePages(const std::filesystem::path& file) {
  std::vector<TestPage> pages;
  for (const char* number : kNumbers) {
    pages.push_back({.content = std::string("BT /F1 24 Tf 72 650 Td (Page ") + number + ") Tj ET",
                     .resources = kHelveticaResources});
  }
  pages[0].annots = {"26 0 R", "<< /Type /Annot /Subtype /Link /Rect [72 100 200 120] /Dest [9 0 R /Fit] >>",
                     "<< /Type /Annot /Subtype /Link /Rect [72 130 200 150] /A << /S /GoTo /D [5 0 R /Fit] >> >>",
                     "<< /Type /Annot /Subtype /Link /Rect [72 160 200 180] /Dest (four) >>"};
  pages[1].annots = {"20 0 R", "23 0 R"};
  pages[3].annots = {"21 0 R", "24 0 R",
                     "<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (FOUR note) >>"};
  const std::string item = "/Parent 13 0 R ";
  TestPdfOptions options;
  options.catalogEntries =
      "/Outlines 13 0 R /StructTreeRoot 27 0 R /MarkInfo << /Marked true >> /OpenAction [9 0 R /Fit] /Names << /Dests << /Kids [25 0 R] >> >> "
      "/AcroForm << /Fields [26 0 R 20 0 R 21 0 R 22 0 R] /CO [21 0 R 20 0 R] /DA (/Helv 12 Tf 0 g) "
      "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >> ";
  options.extraObjects = {
      "<< /Type /Outlines /First 14 0 R /Last 18 0 R /Count 5 >>",
      "<< /Title (Chapter 1) " + item + "/Next 15 0 R /Dest [3 0 R /XYZ 0 792 null] >>",
      "<< /Title (Chapter 2) " + item + "/Prev 14 0 R /Next 16 0 R /A << /S /GoTo /D [5 0 R /XYZ 0 792 null] >> >>",
      "<< /Title (Chapter 3) " + item +
          "/Prev 15 0 R /Next 17 0 R /Dest [7 0 R /XYZ 0 792 null] /First 19 0 R /Last 19 0 R /Count 1 >>",
      "<< /Title (Chapter 4) " + item + "/Prev 16 0 R /Next 18 0 R /Dest [9 0 R /XYZ 0 792 null] >>",
      "<< /Title (Chapter 5) " + item + "/Prev 17 0 R /Dest (five) >>",
      "<< /Title (Section 3.1) /Parent 16 0 R /Dest [9 0 R /XYZ 0 400 null] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /V (TWO value) /Rect [72 500 300 520] /P 5 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (four) /V (FOUR value) /Rect [72 500 300 520] /P 9 0 R >>",
      "<< /FT /Tx /T (shared) /V (shared value) /Kids [23 0 R 24 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 22 0 R /Rect [72 400 300 420] /P 5 0 R >>",
      "<< /Type /Annot /Subtype /Widget /Parent 22 0 R /Rect [72 400 300 420] /P 9 0 R >>",
      "<< /Limits [(five) (two)] /Names [(five) [11 0 R /Fit] (four) [9 0 R /Fit] (two) [5 0 R /Fit]] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (one) /Rect [72 730 300 760] /P 3 0 R >>",
      "<< /Type /StructTreeRoot /K 28 0 R >>",
      "<< /Type /StructElem /S /Document /P 27 0 R /K [29 0 R 30 0 R] >>",
      "<< /Type /StructElem /S /P /T (TWO part) /P 28 0 R /Pg 5 0 R /K [0 << /Type /MCR /Pg 9 0 R /MCID 1 >>] >>",
      "<< /Type /StructElem /S /P /T (FOUR part) /P 28 0 R /Pg 9 0 R /K [0 << /Type /MCR /MCID 2 >>] >>",
  };
  writeTestPdf(file, pages, options);
}

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The file as qpdf rewrites it, streams uncompressed: what any reader can
// reach of it.
std::string qpdfRewrite(const std::filesystem::path& file) {
  const auto qdf = file.parent_path() / (file.stem().string() + ".qdf");
  const auto written = second_reader::run({"qpdf", "--qdf", "--object-streams=disable", file.string(), qdf.string()});
  EXPECT_EQ(written.exitCode, 0) << written.err;
  return fileBytes(qdf);
}

// The first line of a page's text as poppler reads it (the fields' values
// follow): "" for a page without text.
std::string popplerPageText(const std::filesystem::path& file, int pageNumber) {
  const std::string text = second_reader::popplerText(file.string(), pageNumber);
  const auto first = text.find_first_not_of(" \n\f");
  return first == std::string::npos ? "" : text.substr(first, text.find_first_of("\n\f", first) - first);
}

class ReorganisedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
    ZELK_SetTesting(1);
    writeFivePages(file_);
    ASSERT_TRUE(connection_.openDocument(file_));
    dimensions_ = connection_.waitForLoad();
    ASSERT_EQ(dimensions_.value("_name", ""), "documentDimensions");
  }
  void TearDown() override {
    if (!connection_.handle()) return;
    connection_.waitForReply(connection_.post({{"_name", "/Close"}}));
    connection_.close();
    runUntil([&] { return connection_.closedCalls() > 0; });
  }

  Json post(Json message) { return connection_.waitForReply(connection_.post(std::move(message))); }
  Json reorganize(const std::vector<int64_t>& entries) {
    return post({{"_name", "/Document.ReorganizePages"}, {"entries", entries}});
  }
  Json extract(const Json& entries, const std::filesystem::path& output, const Json& uris = Json::array()) {
    return post({{"_name", "/Document.ExtractPages"}, {"entries", entries}, {"uris", uris}, {"output", output.string()}});
  }
  Json save(const std::filesystem::path& target) { return post({{"_name", "/Document.Save"}, {"url", target.string()}}); }
  Json lastDimensions() const {
    for (auto it = connection_.messages().rbegin(); it != connection_.messages().rend(); ++it) {
      if (it->value("_name", "") == "documentDimensions") return *it;
    }
    return dimensions_;
  }
  Json outline() { return post({{"_name", "/Load"}, {"_handler", "OUTLINE"}})["data"]; }

  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "five.pdf";
  HostConnection connection_;
  Json dimensions_;
};

// Page removed, pages moved, a blank page inserted, then Save As and Save:
// every reader takes the file, the removed page leaves nothing behind, and
// what leads to the other pages follows them.
TEST_F(ReorganisedFile, ARemovedPageLeavesNothingBehindAndTheRestFollowTheirPages) {
  // FIVE, ONE, blank, THREE, TWO; FOUR goes.
  ASSERT_EQ(reorganize({4, 0, kBlank, 2, 1})["_success"], true);

  // The outline follows the pages; items that led to FOUR stay, leading nowhere.
  const Json items = outline();
  ASSERT_EQ(items.size(), 5u) << items;
  const std::vector<int> pages = {1, 4, 3, -1, 0};
  for (size_t i = 0; i < pages.size(); ++i) EXPECT_EQ(items[i].value("page", -1), pages[i]) << items[i];
  ASSERT_EQ(items[2]["children"].size(), 1u);
  EXPECT_FALSE(items[2]["children"][0].contains("page"));
  // The application writes the outline back before it saves.
  EXPECT_EQ(post({{"_name", "/Set"}, {"_handler", "OUTLINE"}, {"data", items}})["_success"], true);

  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);
  // A later edit and Save to the same file work as well.
  ASSERT_EQ(post({{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", dimensions_["pageDimensions"][0]["id"]},
                  {"_activeType", "Square"}, {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}})["_success"],
            true);
  ASSERT_EQ(save(saved)["_success"], true);

  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(saved.string()), 5);
  const std::vector<std::string> texts = {"Page FIVE", "Page ONE", "", "Page THREE", "Page TWO"};
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(popplerPageText(saved, static_cast<int>(i) + 1), texts[i]) << i;

  const auto shown = second_reader::run({"mutool", "show", saved.string(), "outline"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  for (const char* line : {"\"Chapter 1\"\t#page=2", "\"Chapter 2\"\t#page=5", "\"Chapter 3\"\t#page=4",
                           "\"Chapter 5\"\t#page=1"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;
  }
  EXPECT_EQ(shown.out.find("\"Chapter 4\"\t#page"), std::string::npos) << shown.out;

  const auto dests = second_reader::run({"pdfinfo", "-dests", saved.string()});
  EXPECT_EQ(dests.exitCode, 0) << dests.err;
  EXPECT_NE(dests.out.find("\"five\""), std::string::npos) << dests.out;
  EXPECT_NE(dests.out.find("\"two\""), std::string::npos) << dests.out;
  EXPECT_EQ(dests.out.find("four"), std::string::npos) << dests.out;

  // Nothing reaches the removed page: its text, note and field values are
  // gone from the file, while the other pages' fields stay.
  const std::string qdf = qpdfRewrite(saved);
  for (const char* gone : {"Page FOUR", "FOUR note", "FOUR value", "FOUR part", "(four)", "/OpenAction"}) {
    EXPECT_EQ(qdf.find(gone), std::string::npos) << gone;
  }
  for (const char* kept : {"Page TWO", "TWO value", "shared value", "(one)", "TWO part", "/StructTreeRoot"}) {
    EXPECT_NE(qdf.find(kept), std::string::npos) << kept;
  }
  // Nor are they left in the bytes of the file itself.
  EXPECT_EQ(fileBytes(saved).find("Page FOUR"), std::string::npos);
}

// The links of the kept pages follow their targets or lose them, and the
// shared field keeps only its widget on a kept page.
TEST_F(ReorganisedFile, LinksAndFieldsOfKeptPagesFollowTheChange) {
  ASSERT_EQ(reorganize({1, 0})["_success"], true);  // TWO, ONE
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");

  // qpdf's view of the form: the fields that remain and their pages.
  std::multiset<std::pair<std::string, int>> found;
  for (const FormWidget& widget : qpdfFormWidgets(saved)) found.emplace(widget.name, widget.page);
  EXPECT_EQ(found, (std::multiset<std::pair<std::string, int>>{{"one", 2}, {"two", 1}, {"shared", 1}}));

  // The first page's links, read back: to FOUR (direct and named) they lead
  // nowhere; to TWO it leads to the new first page.
  HostConnection reopened;
  ASSERT_TRUE(reopened.openDocument(saved));
  const Json loaded = reopened.waitForLoad();
  const Json links = reopened.waitForReply(reopened.post(
      {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", loaded["pageDimensions"][1]["id"]}}))["data"];
  std::vector<int> targets;
  for (const Json& record : links) {
    if (record["type"] != "Link") continue;
    const Json action = record.value("A", Json());
    targets.push_back(action.is_object() ? action.value("dest", Json::object()).value("page", -1) : -1);
  }
  EXPECT_EQ(targets, (std::vector<int>{-1, 0, -1}));
  reopened.waitForReply(reopened.post({{"_name", "/Close"}}));
  reopened.close();
  runUntil([&] { return reopened.closedCalls() > 0; });
}

// Pages of other files come with their form fields: renamed where the
// document has a field of that name, and with fields of their own for a
// page taken twice.
TEST_F(ReorganisedFile, PagesOfOtherFilesBringTheirFormFields) {
  const auto form = kSamples / "libreoffice-form.pdf";  // values "Alice" and "Bob"
  if (!std::filesystem::exists(form)) GTEST_SKIP() << "no sample PDFs";
  const auto clashing = folder_ / "clashing.pdf";
  // With a signature whose reference names the catalog: a copy signed by
  // it would bring that file's page along.
  writeTestPdf(clashing, {{.annots = {"5 0 R", "6 0 R"}}},
               {.catalogEntries = "/AcroForm << /Fields [5 0 R 6 0 R] >> ",
                .extraObjects = {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (two) /V (other two) "
                                 "/Rect [72 500 300 520] /P 3 0 R >>",
                                 "<< /Type /Annot /Subtype /Widget /FT /Sig /T (signed) /V 7 0 R "
                                 "/Rect [72 400 300 420] /P 3 0 R >>",
                                 "<< /Type /Sig /Reference [<< /Type /SigRef /TransformMethod /DocMDP /Data 1 0 R >>] >>"}});
  const Json uris = {{{"url", form.string()}}, {{"url", clashing.string()}}};
  // ONE, the form, TWO, the clashing field, the form again.
  const std::vector<int64_t> entries = {0, kOtherFile, 1, kOtherFile | (int64_t{1} << 16), kOtherFile};
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", entries}, {"uris", uris}})["_success"], true);
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);

  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const auto widgets = qpdfFormWidgets(saved);
  EXPECT_EQ(sharedAcrossPages(widgets), "");
  std::multiset<std::pair<std::string, std::string>> notOfTheForm;  // pages 1, 3 and 4
  for (const FormWidget& widget : widgets) {
    if (widget.page == 1 || widget.page == 3 || widget.page == 4) notOfTheForm.emplace(widget.name, widget.value);
  }
  EXPECT_EQ(notOfTheForm, (std::multiset<std::pair<std::string, std::string>>{{"one", ""},
                                                                     {"two", "u:TWO value"},
                                                                     {"shared", "u:shared value"},
                                                                     {"two_2", "u:other two"},
                                                                     {"signed", ""}}));
  EXPECT_EQ(pageObjects(saved), 5);
  for (const int page : {2, 5}) {
    EXPECT_EQ(valuesOnPage(widgets, page), valuesOnPage(qpdfFormWidgets(form), 1)) << page;
    const std::string text = second_reader::popplerText(saved.string(), page);
    EXPECT_NE(text.find("Alice"), std::string::npos) << text;
    EXPECT_NE(text.find("Bob"), std::string::npos) << text;
  }
}

// A page cut and pasted elsewhere (the organizer copies it into a file of
// its own, then takes it out) brings its fields back under their own
// names, which its old place no longer holds; a field whose other widget
// stayed keeps a name apart from it.
TEST_F(ReorganisedFile, APageCutAndPastedKeepsItsFieldsNames) {
  const auto cut = folder_ / "cut.pdf";
  ASSERT_EQ(extract({1}, cut)["_success"], true);
  // ONE, THREE, FOUR, the cut TWO, FIVE.
  const Json uris = {{{"url", cut.string()}}};
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"},
                  {"entries", {0, 2, 3, kOtherFile, 4}},
                  {"uris", uris}})["_success"],
            true);
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);

  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  std::multiset<std::tuple<std::string, int, std::string>> found;
  for (const FormWidget& widget : qpdfFormWidgets(saved))
    found.emplace(widget.name, widget.page, widget.value);
  EXPECT_EQ(found,
            (std::multiset<std::tuple<std::string, int, std::string>>{{"one", 1, ""},
                                                                      {"four", 3, "u:FOUR value"},
                                                                      {"shared", 3, "u:shared value"},
                                                                      {"two", 4, "u:TWO value"},
                                                                      {"shared_2", 4, "u:shared value"}}));
}

// Pages of the open document as it is now go into a file of their own: in
// the current order, rotated, blank, with edits not saved yet; the
// document itself does not change.
TEST_F(ReorganisedFile, ExtractedPagesComeFromTheOpenDocumentAsItIsNow) {
  const auto other = folder_ / "other.pdf";
  writeTestPdf(other, {{.width = 300, .height = 400, .content = "BT /F1 24 Tf 20 300 Td (Other) Tj ET",
                        .resources = kHelveticaResources}});
  // An unsaved arrangement: FOUR, ONE, TWO, THREE, FIVE, blank.
  ASSERT_EQ(reorganize({3, 0, 1, 2, 4, kBlank})["_success"], true);
  // An unsaved note on FOUR.
  const int64_t fourId = lastDimensions()["pageDimensions"][0]["id"];
  ASSERT_EQ(post({{"_name", "/Insert"}, {"_handler", "ANNOTATION"}, {"pageId", fourId}, {"_activeType", "Square"},
                  {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}})["_success"],
            true);
  const Json uris = {{{"url", other.string()}, {"password", ""}}};
  struct Case {
    std::string name;
    Json entries;
    std::vector<std::string> texts;
    std::vector<std::string> inFile;
    std::vector<std::string> notInFile;
  };
  const Case cases[] = {
      {"a moved page, with its note and field", {0}, {"Page FOUR"}, {"/Square", "FOUR value", "(shared)"},
       {"(Page ONE", "TWO value", "(two)", "Chapter"}},
      {"several pages, repeated", {2, 4, 2}, {"Page TWO", "Page FIVE", "Page TWO"}, {"TWO value"}, {"(Page FOUR"}},
      {"a blank page of the arrangement", {5}, {""}, {}, {"(Page"}},
      {"a page added blank and one of another file", {kBlank, kOtherFile}, {"", "Other"}, {}, {"(Page"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto output = folder_ / "extracted.pdf";
    const size_t before = connection_.messages().size();
    const Json reply = extract(c.entries, output, uris);
    ASSERT_EQ(reply["_success"], true) << reply;
    // Nothing but the reply: the document is the same, and as dirty.
    EXPECT_EQ(connection_.messages().size(), before + 1);
    EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
    ASSERT_EQ(second_reader::popplerPageCount(output.string()), static_cast<int>(c.texts.size()));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(popplerPageText(output, static_cast<int>(i) + 1), c.texts[i]) << i;
    const std::string qdf = qpdfRewrite(output);
    for (const std::string& text : c.inFile) EXPECT_NE(qdf.find(text), std::string::npos) << text;
    for (const std::string& text : c.notInFile) EXPECT_EQ(qdf.find(text), std::string::npos) << text;
  }
  // A page turned as the arrangement says is drawn turned.
  const auto turned = folder_ / "turned.pdf";
  ASSERT_EQ(extract({0 + kTurn}, turned)["_success"], true);
  const auto picture = second_reader::popplerPicture(turned.string(), 1);
  EXPECT_EQ(picture.width, 792);
  EXPECT_EQ(picture.height, 612);

  // Refused requests write nothing.
  struct Refusal {
    std::string name;
    Json request;
    int code;
  };
  const Refusal refusals[] = {
      {"a page outside the document", {{"entries", {6}}, {"output", (folder_ / "a.pdf").string()}}, 6},
      {"no output", {{"entries", {0}}}, 6},
      {"no entries", {{"entries", Json::array()}, {"output", (folder_ / "a.pdf").string()}}, 6},
      {"an output folder that does not exist", {{"entries", {0}}, {"output", (folder_ / "no" / "a.pdf").string()}}, 2},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    Json request = refusal.request;
    request["_name"] = "/Document.ExtractPages";
    const Json reply = post(request);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], refusal.code) << reply;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.pdf"));

  // The document saves as arranged, with its note, after all this.
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(saved.string()), 6);
  EXPECT_EQ(popplerPageText(saved, 1), "Page FOUR");
  EXPECT_NE(qpdfRewrite(saved).find("/Square"), std::string::npos);
}

// A copy taken to be pasted later, of a protected document, is written
// under the password it is given: nothing reads it without, and pasted
// with it its page comes back.
TEST_F(ReorganisedFile, PagesExtractedWithAPasswordAreLockedAndPasteBackWithIt) {
  const auto locked = folder_ / "locked.pdf";
  ASSERT_EQ(post({{"_name", "/Document.ExtractPages"},
                  {"entries", {3}},
                  {"output", locked.string()},
                  {"newPassword", "copy secret"}})["_success"],
            true);
  // 0: the file cannot be read without a password.
  EXPECT_EQ(second_reader::run({"qpdf", "--requires-password", locked.string()}).exitCode, 0);
  EXPECT_EQ(second_reader::qpdfProblems(locked.string(), "copy secret"), "");
  EXPECT_EQ(second_reader::popplerPageCount(locked.string()), -1);
  EXPECT_EQ(second_reader::popplerPageCount(locked.string(), "copy secret"), 1);

  const Json without = post({{"_name", "/Document.ReorganizePages"},
                             {"entries", {0, kOtherFile}},
                             {"uris", {{{"url", locked.string()}, {"password", ""}}}}});
  EXPECT_EQ(without["_errorCode"], 4) << without;
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"},
                  {"entries", {0, kOtherFile}},
                  {"uris", {{{"url", locked.string()}, {"password", "copy secret"}}}}})["_success"],
            true);
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(save(saved)["_success"], true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(saved.string()), 2);
  EXPECT_EQ(popplerPageText(saved, 2), "Page FOUR");
}

// Files of the older form name their destinations in the catalog's /Dests,
// by name: those to a removed page go, also where an outline item names one.
TEST_F(ReorganisedFile, NamedDestinationsOfTheCatalogToARemovedPageGo) {
  const auto older = folder_ / "older.pdf";
  TestPdfOptions options;
  options.catalogEntries = "/Dests << /kept [3 0 R /Fit] /gone [5 0 R /Fit] >> /Outlines 7 0 R ";
  options.extraObjects = {"<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>",
                          "<< /Title (kept) /Parent 7 0 R /Next 9 0 R /Dest /kept >>",
                          "<< /Title (gone) /Parent 7 0 R /Prev 8 0 R /Dest /gone >>"};
  writeTestPdf(older, {{.content = "BT /F1 24 Tf 72 650 Td (Page ONE) Tj ET", .resources = kHelveticaResources},
                       {.content = "BT /F1 24 Tf 72 650 Td (Page TWO) Tj ET", .resources = kHelveticaResources}},
               options);
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(older));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  auto post = [&](Json message) { return connection.waitForReply(connection.post(std::move(message))); };
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", {0}}})["_success"], true);
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(post({{"_name", "/Document.Save"}, {"url", saved.string()}})["_success"], true);
  post({{"_name", "/Close"}});
  connection.close();
  runUntil([&] { return connection.closedCalls() > 0; });

  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const auto dests = second_reader::run({"pdfinfo", "-dests", saved.string()});
  EXPECT_NE(dests.out.find("\"kept\""), std::string::npos) << dests.out;
  EXPECT_EQ(dests.out.find("gone"), std::string::npos) << dests.out;
  const auto shown = second_reader::run({"mutool", "show", saved.string(), "outline"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("\"kept\"\t#page=1"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\"gone\"\t(null)"), std::string::npos) << shown.out;
  EXPECT_EQ(qpdfRewrite(saved).find("Page TWO"), std::string::npos);
}

// The keys under a node of a saved name tree, in order, as qpdf reads them
// ("u:page.1"); every kid on the way must state its first and last key as
// its limits, since readers search the tree by them.
std::vector<std::string> namesUnder(const QpdfObjects& stored, const nlohmann::ordered_json& node,
                                    bool isKid) {
  std::vector<std::string> keys;
  const auto names = node.value("/Names", nlohmann::ordered_json::array());
  for (size_t i = 0; i + 1 < names.size(); i += 2) keys.push_back(names[i].get<std::string>());
  for (const auto& kid : node.value("/Kids", nlohmann::ordered_json::array())) {
    const auto under = namesUnder(stored, stored.value(kid), true);
    keys.insert(keys.end(), under.begin(), under.end());
  }
  if (isKid) {
    const auto limits = node.value("/Limits", nlohmann::ordered_json());
    EXPECT_FALSE(keys.empty()) << node;
    if (!keys.empty()) EXPECT_EQ(limits, nlohmann::ordered_json::array({keys.front(), keys.back()})) << node;
  }
  return keys;
}

// Opens the file, arranges its pages as the entries say and saves it as
// `saved`.
void reorganiseAndSave(const std::filesystem::path& file, const std::vector<int64_t>& entries,
                       const std::filesystem::path& saved) {
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  auto post = [&](Json message) { return connection.waitForReply(connection.post(std::move(message))); };
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", entries}})["_success"], true);
  ASSERT_EQ(post({{"_name", "/Document.Save"}, {"url", saved.string()}})["_success"], true);
  post({{"_name", "/Close"}});
  connection.close();
  runUntil([&] { return connection.closedCalls() > 0; });
}

// The keys of a saved file's destination name tree, once qpdf finds no
// fault in the file.
std::vector<std::string> savedDestinationNames(const std::filesystem::path& saved) {
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  const QpdfObjects stored(saved);
  const auto tree = stored.value(stored.value(stored.root().value("/Names", nlohmann::ordered_json()))
                                     .value("/Dests", nlohmann::ordered_json()));
  return namesUnder(stored, tree, false);
}

// A real file's name tree of several leaves: the pages removed take their
// names with them, a leaf left with none leaves the tree, and the rest
// stay where readers search for them.
TEST(ReorganisedNameTree, ALeafOfRemovedPagesLeavesTheTree) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto sample = kSamples / "pdflatex-outline.pdf";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample PDFs";
  ZELK_SetTesting(1);
  TempFolder folder;
  const auto file = folder / "outline.pdf", saved = folder / "saved.pdf";
  std::filesystem::copy_file(sample, file);
  // The second and third pages go: all the names of the tree's middle leaf.
  ASSERT_NO_FATAL_FAILURE(reorganiseAndSave(file, {0, 3}, saved));
  EXPECT_EQ(savedDestinationNames(saved),
            (std::vector<std::string>{"u:Doc-Start", "u:page.1", "u:page.4", "u:section*.1", "u:section.8",
                                      "u:section.9"}));
  const auto dests = second_reader::run({"pdfinfo", "-dests", saved.string()});
  EXPECT_NE(dests.out.find("2 [ XYZ  125  653 null      ] \"section.8\""), std::string::npos) << dests.out;
}

// An intermediate node of the tree states the limits of what its leaves
// keep, also when none of them left it.
TEST(ReorganisedNameTree, IntermediateNodesStateTheLimitsOfTheNamesLeft) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  ZELK_SetTesting(1);
  TempFolder folder;
  const auto file = folder / "tree.pdf", saved = folder / "saved.pdf";
  TestPdfOptions options;
  options.catalogEntries = "/Names << /Dests 7 0 R >> ";
  options.extraObjects = {
      "<< /Kids [8 0 R 11 0 R] >>",
      "<< /Limits [(a) (d)] /Kids [9 0 R 10 0 R] >>",
      "<< /Limits [(a) (b)] /Names [(a) [3 0 R /Fit] (b) [5 0 R /Fit]] >>",
      "<< /Limits [(c) (d)] /Names [(c) [5 0 R /Fit] (d) [5 0 R /Fit]] >>",
      "<< /Limits [(e) (f)] /Kids [12 0 R] >>",
      "<< /Limits [(e) (f)] /Names [(e) [5 0 R /Fit] (f) [3 0 R /Fit]] >>",
  };
  writeTestPdf(file,
               {{.content = "BT /F1 24 Tf 72 650 Td (Page ONE) Tj ET", .resources = kHelveticaResources},
                {.content = "BT /F1 24 Tf 72 650 Td (Page TWO) Tj ET", .resources = kHelveticaResources}},
               options);
  // The first page goes, and with it the first and the last name.
  ASSERT_NO_FATAL_FAILURE(reorganiseAndSave(file, {1}, saved));
  EXPECT_EQ(savedDestinationNames(saved), (std::vector<std::string>{"u:b", "u:c", "u:d", "u:e"}));
}

// A value still being typed into a field is part of the copy, as of a save.
TEST_F(ReorganisedFile, AValueBeingTypedReachesTheExtractedPage) {
  connection_.send(viewMessage(700, 600, 1, 1, 0, 0));
  ASSERT_TRUE(connection_.waitForFrame());
  // Field "one", near the first page's top; page space is points × 4/3
  // after the page's inset.
  for (int type : {0, 1}) {
    connection_.send({{"_name", "/Input"}, {"inputClass", 1}, {"inputType", type}, {"timeStamp", 1.0}, {"modifiers", 0},
                      {"button", 0}, {"positionX", 5 + 150 * 4 / 3.0}, {"positionY", 3 + 45 * 4 / 3.0},
                      {"movementX", 0}, {"movementY", 0}, {"clickCount", 1}});
  }
  for (const char* key : {"t", "y", "p", "e", "d"}) {
    connection_.send({{"_name", "/Input"}, {"inputClass", 2}, {"inputType", 9}, {"timeStamp", 1e9}, {"modifiers", 0},
                      {"keyCode", 0}, {"character", key}});
  }
  const auto output = folder_ / "extracted.pdf";
  ASSERT_EQ(extract({0}, output)["_success"], true);
  EXPECT_NE(second_reader::popplerText(output.string(), 1).find("typed"), std::string::npos);
}

// Some damaged files hold the page tree's root in the catalog itself, not
// as an object of its own. A page's /Parent must name an object: the
// rearranged tree's root becomes one, and the saved file reads everywhere.
TEST(ReorganisedTree, ARootHeldInTheCatalogBecomesAnObjectOfItsOwn) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  ZELK_SetTesting(1);
  TempFolder folder;
  const auto file = folder / "direct.pdf", saved = folder / "saved.pdf";
  std::vector<TestPage> pages;
  for (const char* number : {"ONE", "TWO"}) {
    pages.push_back({.content = std::string("BT /F1 24 Tf 72 650 Td (Page ") + number + ") Tj ET",
                     .resources = kHelveticaResources});
  }
  writeTestPdf(file, pages, {.catalogEntries = "/Pages << /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >> "});
  {
    // The catalog's own "/Pages 2 0 R" blanked out, every offset kept.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string reference = "/Pages 2 0 R ";
    const size_t at = bytes.find(reference);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, reference.size(), std::string(reference.size(), ' '));
    std::ofstream(file, std::ios::binary) << bytes;
  }
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  auto post = [&](Json message) { return connection.waitForReply(connection.post(std::move(message))); };
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", {1, 0}}})["_success"], true);
  ASSERT_EQ(post({{"_name", "/Document.Save"}, {"url", saved.string()}})["_success"], true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  EXPECT_NE(second_reader::popplerText(saved.string(), 1).find("TWO"), std::string::npos);
  EXPECT_NE(second_reader::popplerText(saved.string(), 2).find("ONE"), std::string::npos);
  post({{"_name", "/Close"}});
  connection.close();
  runUntil([&] { return connection.closedCalls() > 0; });
}

// Most producers now keep a file's cross-reference in streams. Copying
// pages out of the document (the organizer's Copy, Cut and Extract) must
// not change how its next save appends: Ghostscript then still finds the
// pages the save added.
TEST(ReorganisedStreams, ASaveAfterPagesWereCopiedOutReadsEverywhere) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto sample = kSamples / "pdflatex-4-pages.pdf";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no sample PDFs";
  ZELK_SetTesting(1);
  TempFolder folder;
  const auto file = folder / "four.pdf", copied = folder / "copied.pdf";
  std::filesystem::copy_file(sample, file);
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  auto post = [&](Json message) { return connection.waitForReply(connection.post(std::move(message))); };
  ASSERT_EQ(
      post({{"_name", "/Document.ExtractPages"}, {"entries", {0}}, {"output", copied.string()}})["_success"],
      true);
  // The first page once more, at the end.
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", {0, 1, 2, 3, 0}}})["_success"], true);
  ASSERT_EQ(post({{"_name", "/Document.Save"}, {"url", file.string()}})["_success"], true);
  post({{"_name", "/Close"}});
  connection.close();
  runUntil([&] { return connection.closedCalls() > 0; });

  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  EXPECT_EQ(second_reader::popplerPageCount(file.string()), 5);
  std::string messages;
  const std::string added = second_reader::ghostscriptText(file.string(), 5, &messages);
  EXPECT_FALSE(added.empty()) << messages;
  EXPECT_EQ(added, second_reader::ghostscriptText(file.string(), 1));
}

// The sample form leaves its fields' appearances to readers; its page
// taken into a document draws the values at once, as the document's own
// page, which is the same page, does since loading.
TEST(ReorganisedForm, FieldsOfAnotherFileShowTheirValuesAtOnce) {
  const auto form = kSamples / "libreoffice-form.pdf";  // values "Alice" and "Bob"
  if (!std::filesystem::exists(form)) GTEST_SKIP() << "no sample PDFs";
  TempFolder folder;
  const auto document = folder / "form.pdf";
  std::filesystem::copy_file(form, document);
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(document));
  ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  const Json uris = {{{"url", form.string()}}};
  const Json reply = connection.waitForReply(connection.post(
      {{"_name", "/Document.ReorganizePages"}, {"entries", {0, kOtherFile}}, {"uris", uris}}));
  ASSERT_EQ(reply["_success"], true) << reply;
  std::vector<Png> pictures;
  for (const int page : {0, 1}) {
    const auto output = folder / ("page" + std::to_string(page) + ".png");
    const Json drawn = connection.waitForReply(connection.post({{"_name", "/Thumb.Load"},
                                                                {"url", ""},
                                                                {"password", ""},
                                                                {"pageIndex", page},
                                                                {"width", 600},
                                                                {"height", 800},
                                                                {"isDark", false},
                                                                {"darkExclusionValue", 0.16},
                                                                {"output", output.string()}}));
    ASSERT_EQ(drawn["_success"], true) << drawn;
    pictures.push_back(readPng(output));
  }
  ASSERT_FALSE(pictures[0].rgb.empty());
  ASSERT_EQ(pictures[0].rgb.size(), pictures[1].rgb.size());
  // The same picture, up to the smoothing of edges.
  size_t differing = 0;
  for (size_t i = 0; i < pictures[0].rgb.size(); ++i) {
    if (std::abs(pictures[0].rgb[i] - pictures[1].rgb[i]) > 64) ++differing;
  }
  EXPECT_EQ(differing, 0u);
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  connection.close();
}

// A /Rotate that is no multiple of 90 is drawn snapped to a quarter; a turn
// made in the organizer starts from that, so the page turns a quarter from
// what was shown and every reader draws the saved page the same way.
TEST(ReorganisedTurn, AnOddRotateTurnsAQuarterFromThePageAsShown) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  ZELK_SetTesting(1);
  struct Case {
    int stated;
    int saved;
  };
  for (const Case c : {Case{45, 180}, Case{135, 270}, Case{300, 0}, Case{-30, 90}, Case{400, 90}}) {
    SCOPED_TRACE(c.stated);
    TempFolder folder;
    const auto file = folder / "odd.pdf", saved = folder / "saved.pdf";
    writeTestPdf(file, {{.rotate = c.stated,
                         .content = "BT /F1 24 Tf 72 650 Td (Page ONE) Tj ET",
                         .resources = kHelveticaResources}});
    ASSERT_NO_FATAL_FAILURE(reorganiseAndSave(file, {0 + kTurn}, saved));
    EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
    EXPECT_NE(qpdfRewrite(saved).find("/Rotate " + std::to_string(c.saved) + "\n"), std::string::npos);
    const auto picture = second_reader::popplerPicture(saved.string(), 1);
    EXPECT_EQ(picture.width, c.saved % 180 == 0 ? 612 : 792);
  }
}
}  // namespace
}  // namespace zelk::testing
