#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "engine_harness.h"
#include "mupdf_context.h"
#include "page_facts.h"
#include "pdf_file.h"
#include "search_copy.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// Hits per page that MuPDF alone finds in the pages' own text.
std::map<int, int> mupdfHitsPerPage(const std::filesystem::path& file, const char* needle) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_register_document_handlers(ctx);
  fz_document* doc = fz_open_document(ctx, file.c_str());
  std::map<int, int> hits;
  std::vector<int> marks(4096);
  std::vector<fz_quad> quads(4096);
  for (int i = 0; i < fz_count_pages(ctx, doc); ++i) {
    fz_page* page = fz_load_page(ctx, doc, i);
    fz_stext_page* text = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
    fz_device* device = fz_new_stext_device(ctx, text, nullptr);
    fz_run_page_contents(ctx, page, device, fz_identity, nullptr);
    fz_close_device(ctx, device);
    const int count = fz_search_stext_page(ctx, text, needle, marks.data(), quads.data(), 4096);
    for (int q = 0; q < count; ++q) hits[i] += marks[q] ? 1 : 0;
    fz_drop_device(ctx, device);
    fz_drop_stext_page(ctx, text);
    fz_drop_page(ctx, page);
  }
  fz_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return hits;
}

TestPage pageSaying(const std::string& word) {
  return {.content = "BT /F1 12 Tf 72 700 Td (" + word + ") Tj ET", .resources = kHelveticaResources};
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

class Find : public ::testing::Test {
 protected:
  void open(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    ASSERT_TRUE(connection.openDocument(file));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  }

  void start(const std::string& text) {
    connection.send({{"_name", "/Find.Stop"}});
    connection.send({{"_name", "/Find.Start"}, {"text", text}, {"caseSensitive", false}, {"contextLength", 48}});
  }

  // The find events from message `from` on, until the progress reaches the end.
  std::vector<Json> untilDone(size_t from) {
    std::vector<Json> found;
    runUntil([&] {
      const auto& all = connection.messages();
      for (size_t i = from; i < all.size(); ++i) {
        const std::string name = all[i].value("_name", "");
        if (name == "/Find.Progress" && all[i]["finded"] == all[i]["total"]) return true;
      }
      return false;
    });
    const auto& all = connection.messages();
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].value("_name", "").starts_with("/Find.")) found.push_back(all[i]);
    }
    return found;
  }

  // Round trips through the message thread: every step a search queued
  // before them has run by the time they are answered.
  void roundTrips(int count) {
    for (int i = 0; i < count; ++i) connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}));
  }

  // Writes and opens a file of one page per word, each showing its word.
  void openPagesSaying(const std::vector<std::string>& words) {
    std::vector<TestPage> pages;
    for (const std::string& word : words) pages.push_back(pageSaying(word));
    writeTestPdf(file_, pages);
    open(file_);
  }

  // The pages of the hits of `text`, searched from start to end.
  std::vector<int> pagesWith(const std::string& text) {
    const size_t from = connection.messages().size();
    start(text);
    std::vector<int> pages;
    for (const Json& hit : named(untilDone(from), "/Find.Result")) pages.push_back(hit["pageIndex"]);
    return pages;
  }

  static std::vector<Json> named(const std::vector<Json>& events, const std::string& name) {
    std::vector<Json> out;
    std::copy_if(events.begin(), events.end(), std::back_inserter(out),
                 [&](const Json& e) { return e.value("_name", "") == name; });
    return out;
  }

  HostConnection connection;
  TempFolder folder_;
  const std::filesystem::path file_ = folder_ / "pages.pdf";
};

TEST_F(Find, HitsMatchMuPdfPageByPageInIndexOrderWithPagesAsProgress) {
  struct Case {
    const char* file;
    const char* word;  // lower case
    int pages;
  } cases[] = {
      {"GeoTopo-komprimiert.pdf", "abbildung", 117},
      // Hundreds of hits on one page: more than the first hit buffer holds.
      {"pdflatex-4-pages.pdf", "e", 4},
  };
  for (const Case& c : cases) {
    const auto file = kSamples / c.file;
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(file));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
    connection.send({{"_name", "/Find.Start"}, {"text", c.word}, {"caseSensitive", false}, {"contextLength", 48}});
    runUntil([&] {
      const auto& all = connection.messages();
      return !all.empty() && all.back().value("_name", "") == "/Find.Progress" &&
             all.back()["finded"] == all.back()["total"];
    });
    std::vector<Json> results, progress;
    for (const Json& m : connection.messages()) {
      if (m.value("_name", "") == "/Find.Result") results.push_back(m);
      if (m.value("_name", "") == "/Find.Progress") progress.push_back(m);
    }
    std::map<int, int> perPage;
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results[i]["index"], i);
      if (i > 0) {
        EXPECT_GE(results[i]["pageIndex"], results[i - 1]["pageIndex"]);
      }
      EXPECT_EQ(lower(results[i]["text"]), c.word) << results[i];
      ++perPage[results[i]["pageIndex"].get<int>()];
    }
    EXPECT_EQ(perPage, mupdfHitsPerPage(file, c.word)) << c.file;
    EXPECT_FALSE(perPage.empty());
    ASSERT_EQ(progress.size(), static_cast<size_t>(c.pages));
    for (size_t i = 0; i < progress.size(); ++i) {
      EXPECT_EQ(progress[i]["finded"], i + 1);
      EXPECT_EQ(progress[i]["total"], c.pages);
    }
  }
}

TEST_F(Find, BlankRunsAndLineEndsMatchOneBlankWithContextOnTheSamePage) {
  writeTestPdf(file_, {{.content = "BT /F1 12 Tf 72 700 Td (The quick brown) Tj 0 -14 Td (fox jumps over) Tj ET",
                        .resources = kHelveticaResources}});
  open(file_);
  struct Case {
    const char* query;
    const char* text;
    const char* pre;
    const char* post;
  } cases[] = {
      {"brown fox", "brown fox", "The quick ", " jumps over"},
      {"quick  brown", "quick brown", "The ", " fox jumps over"},
      {"BROWN\tFOX", "brown fox", "The quick ", " jumps over"},
      {"over", "over", "The quick brown fox jumps ", ""},
  };
  for (const Case& c : cases) {
    const size_t from = connection.messages().size();
    start(c.query);
    const auto results = named(untilDone(from), "/Find.Result");
    ASSERT_EQ(results.size(), 1u) << c.query;
    EXPECT_EQ(results[0]["text"], c.text) << c.query;
    EXPECT_EQ(results[0]["pre"], c.pre) << c.query;
    EXPECT_EQ(results[0]["post"], c.post) << c.query;
  }
}

TEST_F(Find, ABlankQueryFindsNothingAndEndsAtOnce) {
  open(kSamples / "pdflatex-4-pages.pdf");
  for (const char* query : {"", "  \t\n"}) {
    const size_t from = connection.messages().size();
    start(query);
    const auto events = untilDone(from);
    EXPECT_TRUE(named(events, "/Find.Result").empty()) << '"' << query << '"';
    const auto progress = named(events, "/Find.Progress");
    ASSERT_EQ(progress.size(), 1u) << '"' << query << '"';
    EXPECT_EQ(progress[0]["total"], 4);
  }
}

TEST_F(Find, StoppedOrReplacedSearchSendsNothingMore) {
  open(kSamples / "GeoTopo-komprimiert.pdf");
  // Stopped after its first result.
  start("die");
  connection.waitForMessage("/Find.Result");
  connection.send({{"_name", "/Find.Stop"}});
  const int64_t mark = connection.post({{"_name", "/Selection.IsEmpty"}});
  connection.waitForReply(mark);
  const size_t afterStop = connection.messages().size();
  roundTrips(5);
  for (size_t i = afterStop; i < connection.messages().size(); ++i) {
    EXPECT_FALSE(connection.messages()[i].value("_name", "").starts_with("/Find.")) << connection.messages()[i];
  }
  // Replaced mid-search by a start without a stop.
  connection.send({{"_name", "/Find.Start"}, {"text", "die"}, {"contextLength", 48}});
  connection.waitForMessage("/Find.Progress");
  const size_t restartedAt = connection.messages().size();
  connection.send({{"_name", "/Find.Start"}, {"text", "Abbildung"}, {"contextLength", 48}});
  // The old search may report until the new start is handled; the new one
  // begins with its first hit or its first page, and nothing of the old one
  // may follow.
  auto events = untilDone(restartedAt);
  const auto firstHit =
      std::ranges::find_if(events, [](const Json& e) { return e.contains("text") && lower(e["text"]) == "abbildung"; });
  const auto firstPage = std::ranges::find_if(events.rbegin(), events.rend(), [](const Json& e) {
                           return e["_name"] == "/Find.Progress" && e["finded"] == 1;
                         }).base();
  events.erase(events.begin(), std::min(firstHit, firstPage == events.begin() ? events.end() : firstPage - 1));
  const auto results = named(events, "/Find.Result");
  ASSERT_FALSE(results.empty());
  for (size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i]["index"], i);
    EXPECT_EQ(lower(results[i]["text"]), "abbildung");
  }
  const auto progress = named(events, "/Find.Progress");
  EXPECT_EQ(progress.front()["finded"], 1);
  EXPECT_EQ(progress.size(), 117u);
}

TEST_F(Find, SelectScrollsToAFarHitFramesItAndIgnoresUnknownIndexes) {
  open(kSamples / "GeoTopo-komprimiert.pdf");
  connection.send(viewMessage(800, 600, 1, 1, 0, 0));
  ASSERT_TRUE(connection.waitForFrame());
  start("Abbildung");
  const auto results = named(untilDone(0), "/Find.Result");
  ASSERT_FALSE(results.empty());
  const Json& last = results.back();
  ASSERT_GT(last["pageIndex"].get<int>(), 10);

  connection.send({{"_name", "/Find.Select"}, {"index", last["index"]}});
  const Json scroll = connection.waitForAny({"setScrollPosition", "/Find.SelectionChanged"});
  ASSERT_EQ(scroll.value("_name", ""), "setScrollPosition");
  EXPECT_EQ(connection.waitForMessage("/Find.SelectionChanged")["index"], last["index"]);
  const int64_t details = connection.post({{"_name", "/Selection.GetDetails"}});
  EXPECT_EQ(connection.waitForReply(details)["details"]["text"], last["text"]);

  // The application scrolls there: the hit's top is a third down, framed.
  connection.send(viewMessage(800, 600, 1, 1, scroll["x"].get<double>(), scroll["y"].get<double>()));
  FramePtr frame;
  do {
    frame = connection.waitForFrame();
    ASSERT_TRUE(frame);
  } while (Json::parse(ZELKFrame_GetMetrics(frame.get()))["y"] != scroll["y"]);
  const uint8_t* pixels = ZELKFrame_GetBuffer(frame.get());
  const int32_t stride = ZELKFrame_GetStride(frame.get());
  int framed = 0, framedRow = -1;
  for (int32_t y = 0; y < ZELKFrame_GetHeight(frame.get()); ++y) {
    for (int32_t x = 0; x < ZELKFrame_GetWidth(frame.get()); ++x) {
      const uint8_t* p = pixels + y * stride + x * 4;
      if (p[0] == 0x00 && p[1] == 0x8f && p[2] == 0xff) {
        ++framed;
        if (framedRow < 0) framedRow = y;
      }
    }
  }
  EXPECT_GT(framed, 20);
  EXPECT_NEAR(framedRow, 200, 6);

  // Beyond the count, negative, fractional: nothing is sent.
  for (const Json& index : {Json(results.size()), Json(-1), Json(0.5), Json("0")}) {
    const size_t from = connection.messages().size();
    connection.send({{"_name", "/Find.Select"}, {"index", index}});
    connection.waitForReply(connection.post({{"_name", "/Selection.IsEmpty"}}));
    for (size_t i = from; i < connection.messages().size(); ++i) {
      const std::string name = connection.messages()[i].value("_name", "");
      EXPECT_TRUE(name != "setScrollPosition" && name != "/Find.SelectionChanged") << index;
    }
  }
}

TEST_F(Find, AHitBelowAMathSymbolIsSelectedWhereItIs) {
  // Page 8 says "... stimmt mit der euklidischen Topologie auf" and below
  // it "R² überein."; the line above opens with a math arrow whose font
  // claims almost an em below its baseline.
  open(kSamples / "GeoTopo-komprimiert.pdf");
  start("überein");
  const auto results = named(untilDone(0), "/Find.Result");
  const auto hit =
      std::find_if(results.begin(), results.end(), [](const Json& r) { return r["pageIndex"] == 7; });
  ASSERT_NE(hit, results.end());
  connection.send({{"_name", "/Find.Select"}, {"index", (*hit)["index"]}});
  connection.waitForMessage("/Find.SelectionChanged");
  const Json details =
      connection.waitForReply(connection.post({{"_name", "/Selection.GetDetails"}}))["details"];
  EXPECT_EQ(details["text"], "überein");
  // Its glyphs are drawn from 662.4 to 672.0 points down the page.
  ASSERT_EQ(details["rects"]["7"].size(), 1u);
  const Json& rect = details["rects"]["7"][0];
  EXPECT_NEAR((rect[1].get<double>() + rect[3].get<double>()) / 2, 3 + 667.2 * 4 / 3, 4);
}

// habibi.pdf draws glyphs whose font tells no character after the word:
// neither a hit's quoted text nor copied text holds stand-ins for them.
TEST_F(Find, GlyphsWithoutACharacterAreNeitherQuotedNorCopied) {
  open(kSamples / "habibi.pdf");
  start("habibi");
  const auto results = named(untilDone(0), "/Find.Result");
  ASSERT_FALSE(results.empty());
  const std::string replacement = "\xEF\xBF\xBD";
  for (const Json& hit : results) EXPECT_EQ(hit.dump().find(replacement), std::string::npos) << hit;
  connection.send({{"_name", "selectAll"}});
  const std::string copied =
      connection.waitForReply(connection.post({{"_name", "/Selection.GetDetails"}}))["details"]["text"];
  EXPECT_NE(copied.find("habibi"), std::string::npos) << copied;
  EXPECT_EQ(copied.find(replacement), std::string::npos) << copied;
}

// A document without changes is searched in a second opening of its file:
// that must be the file the document reads, even once another file took
// its name, and a change must end it.
TEST_F(Find, SearchesReadTheOpenedFileUntilTheDocumentChanges) {
  // The copy then opens as the search starts, and is read from its first page.
  ZELK_SetTesting(1);
  openPagesSaying({"alpha", "omega"});
  const auto other = folder_ / "other.pdf";
  writeTestPdf(other, {pageSaying("gamma")});
  std::filesystem::rename(other, file_);
  EXPECT_EQ(pagesWith("omega"), std::vector<int>{1});
  EXPECT_TRUE(pagesWith("gamma").empty());

  const Json reorganized =
      connection.waitForReply(connection.post({{"_name", "/Document.ReorganizePages"}, {"entries", {1, 0}}}));
  ASSERT_EQ(reorganized["_success"], true) << reorganized;
  EXPECT_EQ(pagesWith("omega"), std::vector<int>{0});
  EXPECT_EQ(pagesWith("alpha"), std::vector<int>{1});
}

// Another program rewrites the open file in place, appending a change as
// an incremental save does: the document still shows what it read, and so
// must its searches.
TEST_F(Find, AFileRewrittenInPlaceIsSearchedAsTheDocumentShowsIt) {
  ZELK_SetTesting(1);
  openPagesSaying({"alpha", "beta"});
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  pdf_document* doc = pdf_open_document(ctx, file_.c_str());
  const std::string content = "BT /F1 12 Tf 72 700 Td (omega) Tj ET";
  fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()),
                                                     content.size());
  pdf_update_stream(ctx, doc, pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, 0), PDF_NAME(Contents)), buffer, 0);
  pdf_write_options options = pdf_default_write_options;
  options.do_incremental = 1;
  const auto before = std::filesystem::file_size(file_);
  pdf_save_document(ctx, doc, file_.c_str(), &options);
  fz_drop_buffer(ctx, buffer);
  pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  ASSERT_GT(std::filesystem::file_size(file_), before);

  EXPECT_TRUE(pagesWith("omega").empty());
  EXPECT_EQ(pagesWith("alpha"), std::vector<int>{0});
}

// Saved as another file, a document without changes reads that file: its
// searches no longer read the file it was opened from, which another
// program may write from then on.
TEST_F(Find, AfterSaveAsSearchesReadTheFileSavedAs) {
  ZELK_SetTesting(1);
  openPagesSaying({"alpha", "omega"});
  // The search copy opens on the file the document was opened from.
  EXPECT_EQ(pagesWith("omega"), std::vector<int>{1});
  const auto saved = folder_ / "saved.pdf";
  const Json reply =
      connection.waitForReply(connection.post({{"_name", "/Document.Save"}, {"url", saved.string()}}));
  ASSERT_EQ(reply["_success"], true) << reply;
  // The same layout with other words of the same lengths, written in place.
  const auto other = folder_ / "other.pdf";
  writeTestPdf(other, {pageSaying("gamma"), pageSaying("delta")});
  std::ofstream(file_, std::ios::binary | std::ios::trunc) << fileBytes(other);
  EXPECT_EQ(pagesWith("omega"), std::vector<int>{1});
  EXPECT_TRUE(pagesWith("delta").empty());
}

TEST(SearchCopy, OpensWithTheDocumentsPasswordAndOnlyForAFile) {
  const auto locked = kSamples / "libreoffice-writer-password.pdf";
  if (!std::filesystem::exists(locked)) GTEST_SKIP() << "no sample PDFs";
  OpenError error;
  const auto file = PdfFile::open(locked.string(), error);
  ASSERT_TRUE(file);
  for (const char* password : {"", "not it"}) EXPECT_FALSE(SearchCopy::open(*file, password)) << password;
  auto copy = SearchCopy::open(*file, "openpassword");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->pageCount(), 1);
  fz_context* shared = threadContext();
  size_t hits = 0;
  EXPECT_TRUE(copy->withPageText(0, [&](const PageFacts& page) {
    EXPECT_NE(threadContext(), shared);
    hits = page.find("lorem", 10).size();
  }));
  EXPECT_GT(hits, 0u);
  EXPECT_EQ(threadContext(), shared);
  EXPECT_FALSE(copy->withPageText(1, [](const PageFacts&) {}));
  copy.reset();

  const auto blank = PdfFile::blank({612, 792}, error);
  ASSERT_TRUE(blank);
  EXPECT_FALSE(SearchCopy::open(*blank, ""));
}

}  // namespace
}  // namespace zelk::testing
