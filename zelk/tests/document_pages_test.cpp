/*
 * Drives the engine through a host connection to check page reorganisation, metadata entries and
 * the listing of annotated pages. Each test writes small PDFs into a temporary folder, opens one,
 * posts JSON messages and compares the replies, and in places the exact run of messages around
 * them. What must reach the disk is saved and read back by a fresh connection, by MuPDF in a
 * context of its own, or by qpdf and poppler. Opening waits until loading has finished, because a
 * late loading message would upset the message counts taken afterwards.
 */
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "engine_harness.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// A page entry is a bit field. The low 16 bits are the page index; with this bit set, a file index
// into "uris" starts at bit 16, so kOtherFile + 2 is the third page of the first listed file. The
// value does not fit a signed 32-bit integer.
constexpr int64_t kOtherFile = int64_t{1} << 31;
// All 16 index bits set: an entry with this index asks for a blank page.
constexpr int64_t kBlank = 65535;
// Quarter turns are counted from bit 24, so 2 * kTurn is a half turn, which leaves width and
// height as they were. Bit 26 must be zero.
constexpr int64_t kTurn = int64_t{1} << 24;

const std::string kSquare = "<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >>";
const std::string kWidget = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (field) /Rect [10 100 100 120] >>";

// Slot sizes of pages in points, as "documentDimensions" gives them.
std::vector<std::pair<double, double>> paperPoints(const Json& dimensions) {
  std::vector<std::pair<double, double>> sizes;
  for (const Json& slot : dimensions["pageDimensions"]) {
    // Undoes the slot layout: 4/3 pixels to a point plus 10 pixels of margin. A page 300 points
    // wide has a slot of 410, and (410 - 10) * 0.75 gives 300 again.
    sizes.emplace_back((slot["width"].get<double>() - 10) * 0.75, (slot["height"].get<double>() - 10) * 0.75);
  }
  return sizes;
}

std::vector<int64_t> pageIds(const Json& dimensions) {
  std::vector<int64_t> ids;
  for (const Json& slot : dimensions["pageDimensions"]) ids.push_back(slot["id"]);
  return ids;
}

// SetUp only writes the two files; nothing is opened until a test calls open(), so a test can
// first replace either file with pages of its own.
class DocumentPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    // Three pages of different sizes; the first holds a square.
    writeTestPdf(file_, {{.width = 200, .height = 300, .annots = {kSquare}}, {.width = 400, .height = 300}, {.width = 300, .height = 500}});
    writeTestPdf(other_, {{.width = 100, .height = 150, .annots = {kSquare, kWidget}}});
  }
  void TearDown() override { close(); }

  // Closes the document before, then opens file_ in a fresh connection, so page ids start at 1
  // again. Returns the first page list.
  Json open() {
    close();
    connection_ = std::make_unique<HostConnection>();
    EXPECT_TRUE(connection_->openDocument(file_));
    const Json dimensions = connection_->waitForLoad();
    connection_->waitForMessage("/DidFinishLoading");
    return dimensions;
  }
  // Does nothing when no document was opened or the handle is already gone, so open() and TearDown
  // can both call it. The reply to "/Close" is awaited before the connection is closed, and the
  // closed callback before the connection may be destroyed.
  void close() {
    if (!connection_ || !connection_->handle()) return;
    connection_->waitForReply(connection_->post({{"_name", "/Close"}}));
    connection_->close();
    runUntil([&] { return connection_->closedCalls() > 0; });
  }
  Json post(Json message) { return connection_->waitForReply(connection_->post(std::move(message))); }
  // Takes a page id, not an index: the pages of a freshly opened file have the ids 1, 2, 3 in
  // order.
  Json annotations(int64_t pageId) { return post({{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}})["data"]; }

  // Must stay the first member: the paths below are built from it, and it is destroyed last, after
  // the connection.
  TempFolder folder_;
  std::filesystem::path file_ = folder_ / "pages.pdf";
  std::filesystem::path other_ = folder_ / "other.pdf";
  std::unique_ptr<HostConnection> connection_;
};

TEST_F(DocumentPages, ReorganisingRebuildsThePageListAndGivesNewPagesNewIds) {
  struct Case {
    std::string name;
    std::vector<int64_t> entries;
    std::vector<int64_t> ids;
    std::vector<std::pair<double, double>> sizes;
  };
  // Untouched pages keep their ids; blank, turned, repeated and grafted ones get new ids from 4
  // on, in entry order. In the rotations case page 0 turns from 200 x 300 to 300 x 200 as id 4,
  // the half-turned page 1 becomes id 5 at its old size, and page 2 stays id 3.
  const Case cases[] = {
      {"move", {2, 0, 1}, {3, 1, 2}, {{300, 500}, {200, 300}, {400, 300}}},
      {"delete", {0, 2}, {1, 3}, {{200, 300}, {300, 500}}},
      {"blanks take the nearest page's size", {kBlank, 1, kBlank + kTurn}, {4, 2, 5}, {{400, 300}, {400, 300}, {300, 400}}},
      {"rotations", {0 + kTurn, 1 + 2 * kTurn, 2}, {4, 5, 3}, {{300, 200}, {400, 300}, {300, 500}}},
      {"repeats", {0, 1, 0}, {1, 2, 4}, {{200, 300}, {400, 300}, {200, 300}}},
      {"another file", {kOtherFile, 0}, {4, 1}, {{100, 150}, {200, 300}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json loaded = open();
    const int64_t squareId = annotations(1)[0]["id"];
    // Taken after the annotations were loaded, so that the first message counted is the first one
    // the reorganisation causes.
    const size_t before = connection_->messages().size();
    const Json reply = post({{"_name", "/Document.ReorganizePages"}, {"entries", c.entries},
                             {"uris", {{{"url", other_.string()}, {"password", ""}}}}});
    ASSERT_EQ(reply["_success"], true) << reply;
    // The new page list and the dirty flag come before the reply.
    std::vector<std::string> names;
    for (size_t i = before; i < connection_->messages().size(); ++i) names.push_back(connection_->messages()[i]["_name"]);
    ASSERT_EQ(names, (std::vector<std::string>{"/Document.OnDirtyChanged", "documentDimensions",
                                               "RE:/Document.ReorganizePages"}));
    // The check of the names above is what makes this index the page list.
    const Json dimensions = connection_->messages()[before + 1];
    EXPECT_EQ(dimensions["documentDirty"], true);
    EXPECT_EQ(pageIds(dimensions), c.ids);
    const auto sizes = paperPoints(dimensions);
    ASSERT_EQ(sizes.size(), c.sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
      EXPECT_NEAR(sizes[i].first, c.sizes[i].first, 0.01) << i;
      EXPECT_NEAR(sizes[i].second, c.sizes[i].second, 0.01) << i;
    }
    // The square keeps its id wherever its page went; copies and grafts
    // bring their own square (and no form field).
    bool placed = false;
    for (size_t i = 0; i < c.entries.size(); ++i) {
      const Json records = annotations(c.ids[i]);
      const bool fromOther = (c.entries[i] & kOtherFile) != 0;
      // Drops the turn and file bits, so a turned page 0 still counts as page 0. A blank gives
      // 65535 and, like pages 1 and 2, must have no annotations.
      const int64_t index = c.entries[i] & 0xffff;
      if (!fromOther && index != 0) {
        EXPECT_TRUE(records.empty()) << i;
        continue;
      }
      ASSERT_EQ(records.size(), 1u) << i << records;
      EXPECT_EQ(records[0]["type"], "Square");
      const bool original = !fromOther && !placed;
      if (!fromOther) placed = true;
      EXPECT_EQ(records[0]["id"] == squareId, original) << i;
    }
    // The document saves, and reopens with the new list.
    EXPECT_EQ(post({{"_name", "/Document.Save"}, {"url", file_.string()}})["_success"], true);
    EXPECT_EQ(paperPoints(open()).size(), c.sizes.size());
    // SetUp runs once for the whole test, and the save above replaced the file, so the next case
    // needs the three pages back.
    writeTestPdf(file_, {{.width = 200, .height = 300, .annots = {kSquare}}, {.width = 400, .height = 300}, {.width = 300, .height = 500}});
    (void)loaded;
  }
}

// The appearance stream of the first annotation of each page of a file.
std::vector<std::string> appearances(const std::filesystem::path& file) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  std::vector<std::string> streams;
  pdf_document* doc = nullptr;
  // The pointer is assigned inside fz_try and read in fz_always; without this its value could be
  // lost when an error jumps out.
  fz_var(doc);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file.c_str());
    for (int i = 0; i < pdf_count_pages(ctx, doc); ++i) {
      // The objects looked up here are borrowed from the document and are not dropped; the buffer
      // loaded next is owned and is.
      pdf_obj* annot = pdf_array_get(ctx, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, i), PDF_NAME(Annots)), 0);
      fz_buffer* buffer = pdf_load_stream(ctx, pdf_dict_getp(ctx, annot, "AP/N"));
      streams.push_back(fz_string_from_buffer(ctx, buffer));
      fz_drop_buffer(ctx, buffer);
    }
  }
  fz_always(ctx) { pdf_drop_document(ctx, doc); }
  fz_catch(ctx) { streams.clear(); }
  fz_drop_context(ctx);
  return streams;
}

TEST_F(DocumentPages, ARepeatedPageHasAnnotationsOfItsOwn) {
  open();
  auto update = [&](int64_t pageId, int64_t id, uint32_t color) {
    return post({{"_name", "/Update"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}, {"_activeType", "Any"},
                 {"id", id}, {"props", {{"C", color}}}})["_success"];
  };
  // Styling the square before the page is repeated gives the copy a look it could wrongly share
  // with the original.
  EXPECT_EQ(update(1, annotations(1)[0]["id"], 0xffff0000u), true);
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", {0, 0}}})["_success"], true);
  const Json copies = annotations(4);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(update(4, copies[0]["id"], 0xff0000ffu), true);
  // Restyling the copy leaves the original's look alone.
  const auto saved = folder_ / "saved.pdf";
  EXPECT_EQ(post({{"_name", "/Document.Save"}, {"url", saved.string()}})["_success"], true);
  const auto streams = appearances(saved);
  ASSERT_EQ(streams.size(), 2u);
  // Were one stream shared by both squares, the second update would show on both pages and the two
  // texts would be equal.
  EXPECT_NE(streams[0], streams[1]);
}

TEST_F(DocumentPages, APageOfAnotherFileBringsNoOtherPageOfIt) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  // Links to the second page of the other file, which is not taken, and
  // to its third, which is.
  const auto link = [](const std::string& name, const std::string& page) {
    return "<< /Type /Annot /Subtype /Link /Rect [10 10 60 60] /NM (" + name + ") /Dest [" + page + " 0 R /Fit] >>";
  };
  writeTestPdf(other_, {{.annots = {link("second", "5"), link("third", "7")}}, {}, {}});
  open();
  ASSERT_EQ(post({{"_name", "/Document.ReorganizePages"}, {"entries", {0, kOtherFile, kOtherFile + 2}},
                  {"uris", {{{"url", other_.string()}, {"password", ""}}}}})["_success"], true);
  const auto saved = folder_ / "saved.pdf";
  EXPECT_EQ(post({{"_name", "/Document.Save"}, {"url", saved.string()}})["_success"], true);
  // The kept page and the grafted ones: the removed pages of this document
  // are not written either.
  EXPECT_EQ(pageObjects(saved), 3);
  // The saved pages are the kept one, then the first and third of the other file. The link to the
  // third now leads to page 3, and the one to the page left behind has no target.
  EXPECT_EQ(qpdfLinkTargets(saved), (std::map<std::string, std::string>{{"u:second", ""}, {"u:third", "3 /Fit"}}));
}

TEST_F(DocumentPages, AReorganisationThatFailsAnyCheckChangesNothing) {
  const auto locked = kSamples / "libreoffice-writer-password.pdf";
  struct Case {
    std::string name;
    Json entries;
    Json uris;
    int code;
  };
  // Several bad entries follow a good one, which must not be applied on its own. The other file
  // has one page and is the only one listed, so page index 1 and file index 1 are both just out of
  // range.
  const Case cases[] = {
      {"bits that must be zero", {0, 1 + (int64_t{1} << 26)}, Json::array(), 6},
      {"page index outside the document", {0, 3}, Json::array(), 6},
      {"page index outside the other file", {0, kOtherFile + 1}, {{{"url", other_.string()}}}, 6},
      {"file index outside the list", {0, kOtherFile + (1 << 16)}, {{{"url", other_.string()}}}, 6},
      {"a file index without the file bit", {(1 << 16)}, Json::array(), 6},
      {"no entries", Json::array(), Json::array(), 6},
      {"not an integer", {0, 1.5}, Json::array(), 6},
      {"above 32 bits", {int64_t{1} << 32}, Json::array(), 6},
      {"missing file", {kOtherFile}, {{{"url", (folder_ / "missing.pdf").string()}}}, 2},
      {"wrong password", {kOtherFile}, {{{"url", locked.string()}, {"password", "wrong"}}}, 4},
  };
  open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = connection_->messages().size();
    const Json reply = post({{"_name", "/Document.ReorganizePages"}, {"entries", c.entries}, {"uris", c.uris}});
    EXPECT_EQ(reply["_success"], false);
    EXPECT_EQ(reply["_errorCode"], c.code) << reply;
    // The reply is the only message: no page list and no dirty flag was sent.
    EXPECT_EQ(connection_->messages().size(), before + 1);
  }
  // All cases ran on one open document, so a change left behind by any of them could show here.
  EXPECT_EQ(annotations(1).size(), 1u);
  EXPECT_EQ(annotations(3).size(), 0u);
}

TEST_F(DocumentPages, MetadataEntriesAreAlwaysTexts) {
  // With a single page, the first extra object is number 5, which the trailer names as the
  // information dictionary.
  writeTestPdf(file_, {{}}, {.extraObjects = {"<< /Title (A title) /Author 42 /CreationDate (yesterday) "
                                              "/ModDate (D:20240305140709+08'00') >>"},
                             .trailerEntries = "/Info 5 0 R"});
  open();
  const Json keys = {"Title", "Author", "Subject", "Keywords", "Creator", "Producer", "CreationDate", "ModDate"};
  Json entries = post({{"_name", "/Document.GetMetaEntries"}, {"keys", keys}})["entries"];
  // A number, a date that does not parse and a missing key all read as an empty text, while a
  // valid date comes back exactly as stored.
  EXPECT_EQ(entries, Json({{"Title", "A title"}, {"Author", ""}, {"Subject", ""}, {"Keywords", ""}, {"Creator", ""},
                           {"Producer", ""}, {"CreationDate", ""}, {"ModDate", "D:20240305140709+08'00'"}}));

  struct Change {
    Json entries;
    bool success;
    bool dirties;
  };
  // The changes build on one another in the same document: the second leaves the title empty, and
  // the final read relies on that.
  const Change changes[] = {
      {{{"Title", "A title"}}, true, false},  // no change
      {{{"Title", ""}, {"Subject", "Überblick"}}, true, true},
      {{{"ModDate", "D:2020"}}, false, false},
      {{{"Author", 7}}, false, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.entries.dump());
    const size_t before = connection_->messages().size();
    EXPECT_EQ(post({{"_name", "/Document.SetMetaEntries"}, {"entries", change.entries}})["_success"], change.success);
    // One message is the reply alone; a change that takes effect sends one more.
    EXPECT_EQ(connection_->messages().size() - before, change.dirties ? 2u : 1u);
  }
  entries = post({{"_name", "/Document.GetMetaEntries"}, {"keys", {"Title", "Subject", "Missing"}}})["entries"];
  EXPECT_EQ(entries, Json({{"Title", ""}, {"Subject", "Überblick"}, {"Missing", ""}}));
}

// A filtered XMP packet is written back unfiltered; a file without a packet
// gets none, and a packet that does not read as XML stays as it was while
// the entries change.
TEST_F(DocumentPages, OnlyAPacketThatReadsIsRewritten) {
  const std::string packet =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'/></rdf:RDF></x:xmpmeta>";
  // The last 12 characters are the closing x:xmpmeta tag, so the root element is left open.
  const std::string cutShort = packet.substr(0, packet.size() - 12);
  std::string hex;
  // ASCIIHexDecode data has two digits for each byte, high half first, and ends with ">": the
  // opening "<", 0x3c, becomes "3c". The unsigned type keeps the shifted value a valid index.
  for (const unsigned char c : packet) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  hex += ">";
  const auto stream = [](const std::string& filter, const std::string& bytes) {
    return "<< /Type /Metadata /Subtype /XML " + filter + " /Length " + std::to_string(bytes.size()) + " >>\nstream\n" +
           bytes + "\nendstream";
  };
  struct Case {
    const char* what;
    std::string metadata;  // the stream object, "" for none
    std::string title;     // what the packet's title holds afterwards, "" when it is not rewritten
  };
  const Case cases[] = {
      {"filtered", stream("/Filter /ASCIIHexDecode", hex), "<rdf:li xml:lang=\"x-default\">A &amp; B</rdf:li>"},
      {"none", "", ""},
      {"cut short", stream("", cutShort), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file_);  // the document open before reads the file it opened
    // The metadata stream is extra object 5. Without a packet an empty dictionary takes its place
    // and the catalog does not refer to it.
    writeTestPdf(file_, {{}}, {.catalogEntries = c.metadata.empty() ? "" : "/Metadata 5 0 R ",
                               .extraObjects = {c.metadata.empty() ? "<< >>" : c.metadata}});
    open();
    EXPECT_EQ(post({{"_name", "/Document.SetMetaEntries"}, {"entries", {{"Title", "A & B"}}}})["_success"], true);
    EXPECT_EQ(post({{"_name", "/Document.Save"}, {"url", file_.string()}})["_success"], true);

    EXPECT_EQ(second_reader::qpdfProblems(file_.string()), "");
    EXPECT_EQ(second_reader::popplerInfoEntry(file_.string(), "Title"), "A & B");
    const QpdfObjects objects(file_);
    const Json metadata = objects.value(objects.root().value("/Metadata", Json()));
    const std::string read = second_reader::popplerMetadata(file_.string());
    if (c.metadata.empty()) {
      EXPECT_TRUE(metadata.is_null()) << metadata;
      EXPECT_EQ(read, "");
    } else if (c.title.empty()) {
      // Only the beginning is compared, so text after the original bytes does not matter.
      EXPECT_EQ(read.substr(0, cutShort.size()), cutShort);
      EXPECT_EQ(read.find("A &amp; B"), std::string::npos);
    } else {
      EXPECT_FALSE(metadata.contains("/Filter")) << metadata;
      EXPECT_NE(read.find(c.title), std::string::npos) << read;
    }
  }
}

// The reply lists zero-based page indexes, not ids. Of the five pages, those with only a form
// field, nothing or only a popup are left out; the last counts for its square, though it also has
// a field.
TEST_F(DocumentPages, PagesWithAnnotationsCountOnlyEditableKinds) {
  writeTestPdf(file_, {{.annots = {kWidget}}, {.annots = {kSquare}}, {}, {.annots = {"<< /Type /Annot /Subtype /Popup /Rect [0 0 9 9] >>"}}, {.annots = {kWidget, kSquare}}});
  open();
  const Json reply = post({{"_name", "/GetPagesWithAnnotations"}, {"_handler", "ANNOTATION"}});
  EXPECT_EQ(reply["pages"], Json({1, 4}));
}

}  // namespace
}  // namespace zelk::testing
