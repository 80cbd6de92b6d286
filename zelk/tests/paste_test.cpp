/*
 * Checks that an annotation named by reference can be pasted into an open document, be it the same
 * one or another, keeping its kind, size and look. A reference holds a document id, a page id, an
 * element id and a domain, so the engine has to look the source up when the paste arrives. The
 * fixture writes two small PDFs, opens them over separate host connections and wraps the JSON
 * messages in helpers. Tests load a page's records, paste one, then load the target page again or
 * save the document and inspect the file with qpdf and poppler. The source document must still be
 * open when its reference is pasted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

const std::string kSquare = "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >>";
// On the first page; its destination is the second page (object 5).
const std::string kLink = "<< /Type /Annot /Subtype /Link /Rect [10 100 60 120] /Dest [5 0 R /Fit] >>";
// On the first page too; it resets a field whose widget (object 7) is on
// the second page.
const std::string kResetLink = "<< /Type /Annot /Subtype /Link /Rect [10 130 60 150] /A << /S /ResetForm /Fields [7 0 R] >> >>";
// /P names the second page (object 5), so a copy that followed this field's references would bring
// that page along.
const std::string kWidget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [10 10 60 30] /P 5 0 R >>";
// Twice as wide as high, its appearance (object 8) red in its upper half
// only, so that a reader's drawing tells which way it is turned.
const std::string kWideShape =
    "<< /Type /Annot /Subtype /Square /Rect [100 600 200 650] /AP << /N 8 0 R >> >>";
// Fills a rectangle from y 25 to y 50 in a box 50 high. PDF's y axis points up, so that is the
// upper half.
const std::string kUpperHalfRed = "1 0 0 rg 0 25 100 25 re f";
// /Length is worked out from the drawing text, so that text can be edited freely. The text has to
// be defined above this constant, since globals of one source file are initialised in the order
// they are written.
const std::string kUpperHalfRedForm =
    "<< /Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << >> /Length " +
    std::to_string(kUpperHalfRed.size()) + " >>\nstream\n" + kUpperHalfRed + "\nendstream";
// The same, its pressed look the very same form: it is turned once.
const std::string kWideShapeOfOneForm =
    "<< /Type /Annot /Subtype /Square /Rect [100 600 200 650] /AP << /N 8 0 R /D 8 0 R >> >>";

// Its strokes far from its /Rect, as some writers leave them.
const std::string kStrayInk =
    "<< /Type /Annot /Subtype /Ink /Rect [473 473 530 530] "
    "/InkList [[28 501 56 530 85 501 56 473 28 501]] >>";

// GoogleTest builds a new fixture object for each test, so a paste, delete or save in one test
// cannot show up in another.
class Paste : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    // Tests pick annotations by their place in the first page's list: 0 the square, 1 the page
    // link, 2 the reset link, 3 the wide shape, 4 the ink, 5 the shape with one form for two
    // looks. Add new ones at the end. The strings also name objects by number: with two pages
    // these are objects 3 and 5, and the extra objects start at 7, so the widget is 7 and the form
    // 8. Another page or a changed order of extras would break those references.
    writeTestPdf(
        folder_ / "a.pdf",
        {{.annots = {kSquare, kLink, kResetLink, kWideShape, kStrayInk, kWideShapeOfOneForm}},
         {.annots = {"7 0 R"}}},
        {.catalogEntries = "/AcroForm << /Fields [7 0 R] >>", .extraObjects = {kWidget, kUpperHalfRedForm}});
    // The target's one page is turned by 90 degrees and has no annotations, so whatever a test
    // later finds on it was pasted there.
    writeTestPdf(folder_ / "b.pdf", {{.rotate = 90}});
    source_ = open(a_, folder_ / "a.pdf");
    target_ = open(b_, folder_ / "b.pdf");
  }
  void TearDown() override {
    for (auto* connection : {&a_, &b_}) close(*connection);
  }
  // Posts /Close and waits for its reply while the connection can still carry one, then closes the
  // connection and runs the loop until the host has been told. It is static and takes the
  // connection, so tests that open a third document can use it too.
  static void close(HostConnection& connection) {
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    connection.close();
    runUntil([&] { return connection.closedCalls() > 0; });
  }
  // Returns the load message, from which tests take documentId and the page ids in pageDimensions.
  // Waiting for /DidFinishLoading as well keeps a late loading message from turning up in the
  // middle of a test that counts messages.
  Json open(HostConnection& connection, const std::filesystem::path& file) {
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can be used only in functions
    // that return void.
    EXPECT_TRUE(connection.openDocument(file));
    const Json dimensions = connection.waitForLoad();
    connection.waitForMessage("/DidFinishLoading");
    return dimensions;
  }
  // Gives the page's annotation records as the engine reports them now, so call it again after a
  // change. The widget on the second page of a.pdf is not among them, which is why tests expect
  // exactly one record there after one paste.
  Json annotations(HostConnection& connection, int64_t pageId) {
    return connection.waitForReply(connection.post({{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}}))["data"];
  }
  // The domain is sent twice: here as the message's own field and again inside data, and the two
  // have to agree. The default place, x 40 and y 70, is repeated as plain numbers in the tests'
  // expectations, so change them together.
  Json paste(HostConnection& connection, int64_t pageId, Json data, std::string domain = "ANNOTATION",
             Json topLeft = {40, 70}) {
    return connection.waitForReply(connection.post({{"_name", "/Paste"},
                                                    {"_handler", "PASTE"},
                                                    {"domain", domain},
                                                    {"pageId", pageId},
                                                    {"topLeft", topLeft},
                                                    {"data", data}}));
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives both
  // connections that have files open in it.
  TempFolder folder_;
  HostConnection a_, b_;
  Json source_, target_;
};

TEST_F(Paste, AnElementIsCopiedIntoAnyOpenDocumentAtTheGivenPlace) {
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  const Json square = annotations(a_, sourcePage)[0];
  const Json reference = {{"documentId", source_["documentId"]}, {"pageId", sourcePage}, {"id", square["id"]},
                          {"domain", "ANNOTATION"}};
  struct Target {
    HostConnection* connection;
    int64_t pageId;
  };
  // The first target is a turned page in another document, the second an upright page in the
  // source document itself.
  for (const Target& t : {Target{&b_, target_["pageDimensions"][0]["id"]}, Target{&a_, source_["pageDimensions"][1]["id"]}}) {
    const Json reply = paste(*t.connection, t.pageId, reference);
    ASSERT_EQ(reply["_success"], true) << reply;
    const Json pasted = annotations(*t.connection, t.pageId);
    ASSERT_EQ(pasted.size(), 1u);
    // The reply's id has to be the one the page reports, since a host uses it to address the new
    // element.
    EXPECT_EQ(pasted[0]["id"], reply["id"]);
    EXPECT_EQ(pasted[0]["type"], "Square");
    EXPECT_NEAR(pasted[0]["rect"][0].get<double>(), 40, 0.01);
    EXPECT_NEAR(pasted[0]["rect"][1].get<double>(), 70, 0.01);
    // Same size, also on a rotated page.
    EXPECT_NEAR(pasted[0]["rect"][2].get<double>() - 40, square["rect"][2].get<double>() - square["rect"][0].get<double>(), 0.01);
    EXPECT_NEAR(pasted[0]["rect"][3].get<double>() - 70, square["rect"][3].get<double>() - square["rect"][1].get<double>(), 0.01);
  }
  // The original stays where it was.
  EXPECT_EQ(annotations(a_, sourcePage)[0]["rect"], square["rect"]);
}

TEST_F(Paste, ALinkPastedIntoAnotherDocumentBringsNoPageOfItsSource) {
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  const Json links = annotations(a_, sourcePage);
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  // The link to a page, then the one resetting a field of another page.
  for (const size_t index : {1u, 2u}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(links[index]["type"], "Link");
    const Json reply = paste(b_, targetPage, {{"documentId", source_["documentId"]}, {"pageId", sourcePage},
                                              {"id", links[index]["id"]}, {"domain", "ANNOTATION"}});
    ASSERT_EQ(reply["_success"], true) << reply;
    const auto saved = folder_ / "saved.pdf";
    EXPECT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"], true);
    // The target has one page. A count of 2 would mean that the copy pulled in the second page of
    // a.pdf, through /Dest for the first link or through the field's /P for the second.
    EXPECT_EQ(pageObjects(saved), 1);
  }
}

// References to objects its file lacks name nothing to readers: the
// annotation still pastes into another document, without them.
TEST_F(Paste, AnAnnotationReferringToObjectsItsFileLacksPastesIntoAnotherDocument) {
  const auto file = folder_ / "dangling.pdf";
  // The file has far fewer objects than 9998, so both references point at nothing. /C is an
  // ordinary value next to them.
  writeTestPdf(file, {{.annots = {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] "
                                  "/BS 9999 0 R /AP << /N 9998 0 R >> >>"}}});
  HostConnection c;
  const Json source = open(c, file);
  const int64_t sourcePage = source["pageDimensions"][0]["id"];
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  const Json reply = paste(b_, targetPage,
                           {{"documentId", source["documentId"]},
                            {"pageId", sourcePage},
                            {"id", annotations(c, sourcePage)[0]["id"]},
                            {"domain", "ANNOTATION"}});
  // The source is closed before the target is saved, so the copy has to stand without it.
  close(c);
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(annotations(b_, targetPage)[0]["type"], "Square");
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
}

// Copying such an annotation leaves its own document as it was: a later
// save of that document, after an edit elsewhere, appends nothing of it.
TEST_F(Paste, CopyingAnAnnotationWithMissingReferencesLeavesItsDocumentUnchanged) {
  const auto file = folder_ / "dangling.pdf";
  // The annotation (object 7) and its appearance (object 8) are objects of
  // their own; the missing ones are named in the annotation, in a
  // dictionary inside it, and in the appearance.
  const std::string form = "0 0 50 50 re f";
  // The second page is empty and serves for the later edit, which then has no reason to touch the
  // annotation's own page.
  writeTestPdf(
      file, {{.annots = {"7 0 R"}}, {}},
      {.extraObjects = {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /BS 9999 0 R "
                        "/AP << /N 8 0 R /D 9998 0 R >> >>",
                        "<< /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /F1 "
                        "9997 0 R >> >> /Length " +
                            std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream"}});
  // Taken before the file is opened. It marks where the original bytes end, and so where an
  // appending save begins to write.
  const auto before = std::filesystem::file_size(file);
  HostConnection c;
  const Json source = open(c, file);
  const int64_t sourcePage = source["pageDimensions"][0]["id"];
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  ASSERT_EQ(paste(b_, targetPage,
                  {{"documentId", source["documentId"]},
                   {"pageId", sourcePage},
                   {"id", annotations(c, sourcePage)[0]["id"]},
                   {"domain", "ANNOTATION"}})["_success"],
            true);
  // The copy brings its appearance, without the missing references.
  const auto pasted = folder_ / "pasted.pdf";
  ASSERT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", pasted.string()}}))["_success"],
            true);
  EXPECT_EQ(second_reader::qpdfProblems(pasted.string()), "");
  // The expanded form has its streams uncompressed, so the drawing operators can be searched for
  // as plain text.
  const std::string copied = second_reader::qpdfExpanded(pasted.string());
  EXPECT_NE(copied.find(form), std::string::npos);
  EXPECT_EQ(copied.find("/F1"), std::string::npos);
  EXPECT_EQ(copied.find("/BS"), std::string::npos);
  const int64_t otherPage = source["pageDimensions"][1]["id"];
  // Without a real edit the save might have nothing to append, and the checks on the appended part
  // would prove nothing.
  ASSERT_EQ(
      c.waitForReply(c.post({{"_name", "/Insert"},
                             {"_handler", "ANNOTATION"},
                             {"pageId", otherPage},
                             {"_activeType", "Square"},
                             {"props", {{"type", "Square"}, {"rect", {100, 100, 200, 160}}}}}))["_success"],
      true);
  // Saves over the file it was opened from, so that the new bytes follow the old ones.
  ASSERT_EQ(c.waitForReply(c.post({{"_name", "/Document.Save"}, {"url", file.string()}}))["_success"], true);
  close(c);
  EXPECT_EQ(second_reader::qpdfProblems(file.string()), "");
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // Guards the cut below: substr throws when the start lies past the end, and an empty rest would
  // pass the searches for unwanted objects unnoticed.
  ASSERT_GT(bytes.size(), before);
  const std::string appended = bytes.substr(before);
  // Object 3 is the first page, 7 the annotation and 8 its appearance. The leading line break
  // keeps a longer number from matching: "17 0 obj" contains "7 0 obj" but not with a line break
  // right before the 7.
  for (const char* object : {"\n3 0 obj", "\n7 0 obj", "\n8 0 obj"})
    EXPECT_EQ(appended.find(object), std::string::npos) << object;
  // Shows that the appended part really holds the inserted square, so the absences above mean
  // something.
  EXPECT_NE(appended.find("/Square"), std::string::npos);
}

// The copy brings everything its appearance draws with, object by object:
// the font and its encoding, the image inside a form.
TEST_F(Paste, AnAnnotationPastedIntoAnotherDocumentBringsWhatItsAppearanceUses) {
  const auto file = folder_ / "drawn.pdf";
  // Builds a stream object and takes /Length from the data as written, so for the image it counts
  // the 13 hex characters with their end mark, not the 6 decoded bytes.
  const auto stream = [](const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  // With one page the extra objects start at 5. The text box is 5, its form 6, the font 7 and the
  // encoding 8; the stamp is 9, its form 10 and the image 11. The image is 2 by 1 pixels of three
  // bytes, one red and one green.
  writeTestPdf(
      file, {{.annots = {"5 0 R", "9 0 R"}}},
      {.extraObjects = {
           "<< /Type /Annot /Subtype /FreeText /Rect [100 500 300 540] /DA (/Helv 12 Tf 0 g) /AP << /N 6 0 R "
           ">> >>",
           stream("/Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /Helv 7 0 R >> >>",
                  "BT /Helv 12 Tf 2 10 Td (Hello free) Tj ET"),
           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 8 0 R >>",
           "<< /Type /Encoding /Differences [32 /space] >>",
           "<< /Type /Annot /Subtype /Stamp /Rect [300 300 400 350] /AP << /N 10 0 R >> >>",
           stream(
               "/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << /XObject << /Im 11 0 R >> >>",
               "100 0 0 50 0 0 cm /Im Do"),
           stream(
               "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /ASCIIHexDecode",
               "FF000000FF00>")}});
  HostConnection c;
  const Json source = open(c, file);
  const int64_t sourcePage = source["pageDimensions"][0]["id"];
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  const Json records = annotations(c, sourcePage);
  const auto pasted = folder_ / "pasted.pdf";
  ASSERT_EQ(records.size(), 2u);
  for (const Json& record : records) {
    const Json reply = paste(b_, targetPage,
                             {{"documentId", source["documentId"]},
                              {"pageId", sourcePage},
                              {"id", record["id"]},
                              {"domain", "ANNOTATION"}});
    EXPECT_EQ(reply["_success"], true) << reply;
  }
  ASSERT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", pasted.string()}}))["_success"],
            true);
  close(c);
  EXPECT_EQ(second_reader::qpdfProblems(pasted.string()), "");
  // Finding the words with another reader shows that the text is in the copied appearance, as the
  // annotation has no /Contents to supply them.
  EXPECT_NE(second_reader::popplerText(pasted.string(), 1).find("Hello free"), std::string::npos);
  const std::string copied = second_reader::qpdfExpanded(pasted.string());
  for (const char* piece : {"/Encoding", "/Differences", "/Subtype /Image"})
    EXPECT_NE(copied.find(piece), std::string::npos) << piece;
}

TEST_F(Paste, AReferenceThatFailsACheckPastesNothing) {
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  const int64_t squareId = annotations(a_, sourcePage)[0]["id"];
  const int64_t documentId = source_["documentId"];
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  // Starts from a valid reference and applies the changes: a null removes the key, another value
  // replaces it. An empty argument is a null Json, which has no items, so the reference stays
  // valid and the case fails for its domain or target page instead.
  auto reference = [&](Json changes) {
    Json data = {{"documentId", documentId}, {"pageId", sourcePage}, {"id", squareId}, {"domain", "ANNOTATION"}};
    for (const auto& [key, value] : changes.items()) {
      if (value.is_null()) data.erase(key);
      else data[key] = value;
    }
    return data;
  };
  struct Case {
    std::string name;
    Json data;
    std::string domain;
    int64_t pageId;
    // In this table 6 goes with a request that is malformed or contradicts itself, such as a text
    // id or two different domains. 7 goes with one that is well formed but names something that
    // cannot be found.
    int code;
  };
  const Case cases[] = {
      {"no documentId", reference({{"documentId", nullptr}}), "ANNOTATION", targetPage, 6},
      {"text id", reference({{"id", "1"}}), "ANNOTATION", targetPage, 6},
      {"negative page", reference({{"pageId", -1}}), "ANNOTATION", targetPage, 6},
      {"unknown domain", reference({{"domain", "TEXT"}}), "ANNOTATION", targetPage, 6},
      {"domain mismatch", reference({}), "CONTENT", targetPage, 6},
      {"document not open", reference({{"documentId", 999}}), "ANNOTATION", targetPage, 7},
      {"page of another document", reference({{"pageId", 77}}), "ANNOTATION", targetPage, 7},
      {"element on another page", reference({{"pageId", source_["pageDimensions"][1]["id"]}}), "ANNOTATION", targetPage, 7},
      {"no such element", reference({{"id", 999}}), "ANNOTATION", targetPage, 7},
      {"no such target page", reference({}), "ANNOTATION", 999, 7},
      {"not an object", Json::array(), "ANNOTATION", targetPage, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted just before the paste, so the check after it allows one new message, the failure
    // reply itself. A notice of a changed page would make it two.
    const size_t before = b_.messages().size();
    const Json reply = paste(b_, c.pageId, c.data, c.domain);
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], c.code) << reply;
    EXPECT_EQ(b_.messages().size(), before + 1);
  }
}

TEST_F(Paste, ACutAnnotationIsPastedAsItWasAndCanStillBeUndeleted) {
  // A cut copies the reference and deletes the annotation; its paste
  // must not fall back to a text naming the kind.
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  // Read before the delete, because the page no longer lists the square afterwards. The reference
  // and the later comparisons rest on this record.
  const Json square = annotations(a_, sourcePage)[0];
  ASSERT_EQ(square["type"], "Square");
  const Json reference = {{"documentId", source_["documentId"]},
                          {"pageId", sourcePage},
                          {"id", square["id"]},
                          {"domain", "ANNOTATION"}};
  // Sends a message about the square under its old id, which still has to name it for /Undelete
  // after /Delete.
  auto post = [&](const char* name) {
    return a_.waitForReply(
        a_.post({{"_name", name}, {"_handler", "ANNOTATION"}, {"pageId", sourcePage}, {"id", square["id"]}}));
  };
  ASSERT_EQ(post("/Delete")["_success"], true);
  struct Target {
    HostConnection* connection;
    int64_t pageId;
  };
  for (const Target& t :
       {Target{&b_, target_["pageDimensions"][0]["id"]}, Target{&a_, source_["pageDimensions"][1]["id"]}}) {
    const Json reply = paste(*t.connection, t.pageId, reference);
    ASSERT_EQ(reply["_success"], true) << reply;
    const Json pasted = annotations(*t.connection, t.pageId);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]["type"], "Square");
    EXPECT_NEAR(pasted[0]["rect"][2].get<double>() - pasted[0]["rect"][0].get<double>(),
                square["rect"][2].get<double>() - square["rect"][0].get<double>(), 0.01);
  }
  // The cut one stays off its page until an undo puts it back.
  for (const Json& a : annotations(a_, sourcePage)) EXPECT_NE(a["id"], square["id"]);
  ASSERT_EQ(post("/Undelete")["_success"], true);
  const Json back = annotations(a_, sourcePage);
  // Asks for one record with both the old id and the old place: none would mean a lost annotation,
  // two a doubled one.
  EXPECT_EQ(
      std::count_if(back.begin(), back.end(),
                    [&](const Json& a) { return a["id"] == square["id"] && a["rect"] == square["rect"]; }),
      1);
  const auto saved = folder_ / "pasted.pdf";
  ASSERT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  EXPECT_EQ(pageObjects(saved), 1);
  // Nothing the engine keeps for the cut one's undelete comes with the copy.
  const std::string written = second_reader::run({"qpdf", "--qdf", saved.string(), "-"}).out;
  // Finding the square first shows that qpdf gave real output, so the missing key below is not
  // just the result of an empty text.
  EXPECT_NE(written.find("/Subtype /Square"), std::string::npos);
  EXPECT_EQ(written.find("/FV"), std::string::npos);
}

TEST_F(Paste, OnAPageTurnedOtherwiseTheCopyLooksAsTheOriginalDidForEveryReader) {
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  const int64_t targetPage = target_["pageDimensions"][0]["id"];
  const Json sources = annotations(a_, sourcePage);
  // The two shapes, one below the other.
  const std::vector<std::pair<int, double>> shapes = {{3, 70}, {5, 400}};
  for (size_t n = 0; n < shapes.size(); ++n) {
    const auto [index, y] = shapes[n];
    const Json shape = sources[index];
    ASSERT_EQ(shape["type"], "Square") << index;
    const Json reply = paste(b_, targetPage,
                             {{"documentId", source_["documentId"]},
                              {"pageId", sourcePage},
                              {"id", shape["id"]},
                              {"domain", "ANNOTATION"}},
                             "ANNOTATION", {40, y});
    ASSERT_EQ(reply["_success"], true) << reply;
    // As wide and as high as shown where it came from, at the given place.
    const Json pasted = annotations(b_, targetPage)[n]["rect"];
    for (int i = 0; i < 4; ++i) {
      // Even i are x values and odd i are y values, and i % 2 picks the left or top edge to
      // subtract. The shape is 100 by 50 points, or 133.33 by 66.67 in the engine's units, so at y
      // 70 the result is 40, 70, 173.33, 136.67.
      const double want =
          shape["rect"][i].get<double>() - shape["rect"][i % 2].get<double>() + (i % 2 ? y : 40);
      EXPECT_NEAR(pasted[i].get<double>(), want, 0.01) << index << " " << i;
    }
  }
  const auto saved = folder_ / "turned.pdf";
  ASSERT_EQ(b_.waitForReply(b_.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"],
            true);
  // At 72 dots per inch one pixel is one point, so the areas below can be given in points.
  const second_reader::Picture picture = second_reader::popplerPicture(saved.string(), 1, 72);
  ASSERT_FALSE(picture.empty());
  for (const auto& [index, y] : shapes) {
    // In points: the place less the page's insets, 100 by 50.
    const double left = (40 - 5) * 0.75, top = (y - 3) * 0.75;
    // The red half is 100 by 25 points, and the 2 points left off at its edges keep blurred border
    // pixels out. A copy off by a quarter turn would have red in its left or right half and fill
    // only about half of this area.
    EXPECT_GT(picture.inkFractionIn(left + 2, top + 2, left + 98, top + 23), 0.95) << index;
    // Starts just below the red half, so a copy standing on its head would leave ink here. For y
    // 70 it ends at 210.25, well above the second shape at 297.75.
    EXPECT_EQ(picture.inkIn(left - 60, top + 27, left + 160, top + 160), 0) << index;
    EXPECT_EQ(picture.inkIn(left + 102, top - 60, left + 160, top + 160), 0) << index;
  }
}

TEST_F(Paste, AnInkLandsWhereItsStrokesWereShownAlsoWhenItsRectHoldsThemNot) {
  const int64_t sourcePage = source_["pageDimensions"][0]["id"];
  const Json ink = annotations(a_, sourcePage)[4];
  ASSERT_EQ(ink["type"], "Ink");
  const int64_t targetPage = source_["pageDimensions"][1]["id"];
  // The ink's /Rect starts at x 473 but its strokes at x 28. A shift worked out from the /Rect
  // would carry the strokes 445 points too far to the left.
  const Json reply = paste(a_, targetPage,
                           {{"documentId", source_["documentId"]},
                            {"pageId", sourcePage},
                            {"id", ink["id"]},
                            {"domain", "ANNOTATION"}});
  ASSERT_EQ(reply["_success"], true) << reply;
  // The new record is the last one on the page.
  const Json pasted = annotations(a_, targetPage).back();
  ASSERT_EQ(pasted["type"], "Ink");
  EXPECT_NEAR(pasted["rect"][0].get<double>(), 40, 0.01);
  EXPECT_NEAR(pasted["rect"][1].get<double>(), 70, 0.01);
  EXPECT_NEAR(pasted["rect"][2].get<double>() - 40,
              ink["rect"][2].get<double>() - ink["rect"][0].get<double>(), 0.01);
}

TEST_F(Paste, ACopyTurnedWithinItsDocumentLeavesTheOriginalsAppearanceAsItWas) {
  // The shape's appearance states (object 7), a dictionary of their own,
  // hold the form (object 8); the second page is turned.
  writeTestPdf(
      folder_ / "c.pdf",
      {{.annots = {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 650] /AP << /N 7 0 R >> /AS /On >>"}},
       {.rotate = 90}},
      {.extraObjects = {"<< /On 8 0 R >>", kUpperHalfRedForm}});
  HostConnection c;
  const Json opened = open(c, folder_ / "c.pdf");
  const int64_t sourcePage = opened["pageDimensions"][0]["id"];
  const Json reply = paste(c, opened["pageDimensions"][1]["id"],
                           {{"documentId", opened["documentId"]},
                            {"pageId", sourcePage},
                            {"id", annotations(c, sourcePage)[0]["id"]},
                            {"domain", "ANNOTATION"}});
  ASSERT_EQ(reply["_success"], true) << reply;
  // The copy, turned with its page, is as wide as the original.
  const Json copy = annotations(c, opened["pageDimensions"][1]["id"])[0]["rect"];
  EXPECT_NEAR(copy[2].get<double>() - copy[0].get<double>(), 100 * 4.0 / 3, 0.01);
  const auto saved = folder_ / "saved.pdf";
  ASSERT_EQ(c.waitForReply(c.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))["_success"], true);
  // The document is closed before the saved file is examined; the order is that of close() above.
  c.waitForReply(c.post({{"_name", "/Close"}}));
  c.close();
  runUntil([&] { return c.closedCalls() > 0; });
  // The original's appearance is drawn as it was: its form is not turned.
  const QpdfObjects objects(saved);
  // value() follows a reference to its object, needed at each step where the file may hold a
  // reference instead of the thing itself. The path runs from the page tree to the first page, its
  // first annotation and the form for the state /On.
  const auto page = objects.value(objects.value(objects.root()["/Pages"])["/Kids"][0]);
  const auto original = objects.value(objects.value(page["/Annots"])[0]);
  const auto form = objects.value(objects.value(original["/AP"]["/N"])["/On"]);
  // Stops here if the path led nowhere, since asking a non-object for a key with a default throws.
  ASSERT_TRUE(form.is_object()) << original;
  // A form without /Matrix counts as having the identity matrix, so a missing entry and one
  // written out as 1 0 0 1 0 0 both pass, while a quarter turn does not.
  EXPECT_EQ(form.value("/Matrix", nlohmann::ordered_json::array({1, 0, 0, 1, 0, 0})),
            nlohmann::ordered_json::array({1, 0, 0, 1, 0, 0}));
}

}  // namespace
}  // namespace zelk::testing
