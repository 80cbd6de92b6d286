#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include "engine_harness.h"
#include "mupdf_budget.h"
#include "mupdf_context.h"
#include "page_loading.h"
#include "page_links.h"
#include "pdf_file.h"
#include "record_limits.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// Small files that make a naive reader copy one string thousands of times,
// or nest without end: each loads or fails with a code, every request on
// it is answered, and the process's memory stays bounded.

constexpr int kReferrers = 3000;
constexpr size_t kSharedTextBytes = 1u << 20;
// What the whole process may add to its resident memory while one file is
// worked on (the sanitizers' own bookkeeping included).
constexpr size_t kPeakResidentBound = size_t{1} << 30;
// MuPDF's share of it in these tests, on top of what it held before.
constexpr size_t kTestMuPdfBudget = 160u << 20;

// A size line of /proc/self/status ("VmRSS", "VmHWM"), in bytes.
size_t statusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key + ":", 0) == 0) return std::stoul(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// Measures what one piece of work adds to the process's peak memory, by the
// kernel's high-water mark (reset at the start) and MuPDF's own.
class MemoryWatch {
 public:
  MemoryWatch() : oldLimit_(MuPdfBudget::limit()) {
    MuPdfBudget::setLimit(MuPdfBudget::inUse() + kTestMuPdfBudget);
    MuPdfBudget::resetPeak();
    mupdfBefore_ = MuPdfBudget::inUse();
    // Resets the kernel's high-water mark to what is resident now.
    peakReset_ = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    residentBefore_ = statusBytes("VmRSS");
  }
  ~MemoryWatch() { MuPdfBudget::setLimit(oldLimit_); }

  // None when the high-water mark could not be reset.
  std::optional<size_t> residentGrowth() const {
    if (!peakReset_) return std::nullopt;
    const size_t peak = statusBytes("VmHWM");
    return peak > residentBefore_ ? peak - residentBefore_ : 0;
  }
  size_t mupdfGrowth() const { return MuPdfBudget::peak() - mupdfBefore_; }

 private:
  size_t oldLimit_;
  size_t mupdfBefore_ = 0;
  size_t residentBefore_ = 0;
  bool peakReset_ = false;
};

std::string sharedText() { return "(" + std::string(kSharedTextBytes, 'a') + ")"; }

std::string times(int count, const std::string& item) {
  std::string all;
  for (int i = 0; i < count; ++i) all += item;
  return all;
}

// One page whose annotations all carry `annot`; object 5 is the long text.
void writeAnnotatedPage(const std::filesystem::path& file, const std::string& annot, std::vector<std::string> extra) {
  TestPage page;
  page.annots.assign(kReferrers, annot);
  TestPdfOptions options;
  options.extraObjects = {sharedText()};
  options.extraObjects.insert(options.extraObjects.end(), extra.begin(), extra.end());
  writeTestPdf(file, {page}, options);
}

// An outline of kReferrers entries (objects 7 on) that all show object 5.
void writeOutlinedFile(const std::filesystem::path& file) {
  TestPdfOptions options;
  options.catalogEntries = "/Outlines 6 0 R";
  options.extraObjects = {sharedText(), "<< /Type /Outlines /First 7 0 R /Last " + std::to_string(6 + kReferrers) +
                                            " 0 R /Count " + std::to_string(kReferrers) + " >>"};
  for (int i = 0; i < kReferrers; ++i) {
    const int number = 7 + i;
    std::string item = "<< /Title 5 0 R /Parent 6 0 R /Dest [3 0 R /XYZ 0 792 0]";
    if (i + 1 < kReferrers) item += " /Next " + std::to_string(number + 1) + " 0 R";
    options.extraObjects.push_back(item + " >>");
  }
  writeTestPdf(file, {TestPage{}}, options);
}

const std::string kCutMark = "\xE2\x80\xA6";

// The first text under `key` of a reply's records cut to its bound, with
// the mark; none of the records is the whole shared text.
void expectFirstCut(const Json& reply, const char* key) {
  const Json& data = reply["data"];
  ASSERT_TRUE(data.is_array() && !data.empty()) << reply.dump().substr(0, 200);
  ASSERT_LT(data.size(), static_cast<size_t>(kReferrers));
  const std::string text = data[0].value(key, "");
  EXPECT_LE(text.size(), kMaxRecordTextBytes);
  EXPECT_TRUE(text.ends_with(kCutMark));
}

struct HostileFile {
  const char* name;
  std::function<void(const std::filesystem::path&)> write;
  // Checks the replies to the page's annotations and the outline.
  std::function<void(const Json& annotations, const Json& outline)> check = [](const Json&, const Json&) {};
};

Json expectAnswered(HostConnection& connection, Json request) {
  Json reply = connection.waitForReply(connection.post(std::move(request)));
  EXPECT_TRUE(reply.contains("_success")) << reply.dump().substr(0, 200);
  if (!reply.value("_success", false)) {
    EXPECT_TRUE(reply.value("_errorCode", 0) == kNotPdf || reply.value("_errorCode", 0) == kFailed)
        << reply.dump().substr(0, 200);
  }
  // Whatever the file holds, no reply carries much more than its budget.
  EXPECT_LT(reply.dump(-1, ' ', false, Json::error_handler_t::replace).size(), kMaxReplyTextBytes + (1u << 20));
  return reply;
}

TEST(HostileFiles, EachIsAnsweredWithinBoundedMemory) {
  const std::vector<HostileFile> files = {
      {"links sharing one long address",
       [](const auto& file) {
         writeAnnotatedPage(file, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A 6 0 R >>",
                            {"<< /S /URI /URI 5 0 R >>"});
       }},
      {"notes sharing one long text",
       [](const auto& file) {
         writeAnnotatedPage(file, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /T 5 0 R /Contents 5 0 R >>",
                            {});
       },
       [](const Json& annotations, const Json&) {
         expectFirstCut(annotations, "Contents");
         expectFirstCut(annotations, "T");
       }},
      {"outline entries sharing one long title", writeOutlinedFile,
       [](const Json&, const Json& outline) { expectFirstCut(outline, "title"); }},
      {"graphics states nested two million deep",
       [](const auto& file) { writeTestPdf(file, {TestPage{.content = times(2'000'000, "q\n")}}); }},
  };
  TempFolder temp;
  for (const HostileFile& hostile : files) {
    SCOPED_TRACE(hostile.name);
    const std::filesystem::path file = temp / "hostile.pdf";
    hostile.write(file);
    MemoryWatch watch;
    {
      HostConnection connection;
      ASSERT_TRUE(connection.openDocument(file));
      const Json outcome = connection.waitForLoad();
      ASSERT_EQ(outcome.value("_name", ""), "documentDimensions") << outcome.dump().substr(0, 200);
      ASSERT_EQ(outcome["pageDimensions"].size(), 1u);
      const Json pageId = outcome["pageDimensions"][0]["id"];
      connection.send(viewMessage(400, 600, 1, 0.5, 0, 0));
      ASSERT_TRUE(connection.waitForFrame());
      // Searching reads the page's text and links.
      connection.send({{"_name", "/Find.Start"}, {"text", "a"}, {"caseSensitive", false}, {"contextLength", 48}});
      for (;;) {
        const Json progress = connection.waitForMessage("/Find.Progress");
        ASSERT_TRUE(progress.is_object());
        if (progress.value("finded", -1) == progress.value("total", -2)) break;
      }
      const Json annotations =
          expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", pageId}});
      expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "CONTENT"}, {"pageId", pageId}});
      const Json outline = expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "OUTLINE"}});
      hostile.check(annotations, outline);
      connection.waitForReply(connection.post({{"_name", "/Close"}}));
      connection.close();
      ASSERT_TRUE(runUntil([&] { return connection.closedCalls() > 0; }));
    }
    EXPECT_LE(watch.mupdfGrowth(), kTestMuPdfBudget);
    const auto growth = watch.residentGrowth();
    if (growth) {
      EXPECT_LT(*growth, kPeakResidentBound);
    } else {
      ADD_FAILURE() << "the kernel's peak memory cannot be reset here";
    }
  }
}

// Texts are cut between characters, with a visible mark; short ones stay
// whole.
TEST(HostileFiles, RecordTextsAreCutBetweenCharacters) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::string longAscii(kMaxRecordTextBytes + 10, 'x');
  std::string longEuros;
  while (longEuros.size() <= kMaxRecordTextBytes) longEuros += euro;
  const std::vector<Case> cases = {
      {"", ""},
      {"short", "short"},
      {std::string(kMaxRecordTextBytes, 'y'), std::string(kMaxRecordTextBytes, 'y')},
      {longAscii, std::string(kMaxRecordTextBytes - ellipsis.size(), 'x') + ellipsis},
  };
  for (const Case& c : cases) EXPECT_EQ(boundedRecordText(c.text), c.expected);
  const std::string cut = boundedRecordText(longEuros);
  EXPECT_LE(cut.size(), kMaxRecordTextBytes);
  ASSERT_TRUE(cut.ends_with(ellipsis));
  // Whole euro signs before the mark.
  EXPECT_EQ((cut.size() - ellipsis.size()) % euro.size(), 0u);
  EXPECT_EQ(cut.substr(0, euro.size()), euro);
}

// An address the opener can take is followed; one byte more and the link
// leads nowhere.
TEST(HostileFiles, LinkAddressesPastTheOpenersLimitLeadNowhere) {
  TempFolder temp;
  const std::filesystem::path file = temp / "addresses.pdf";
  auto link = [](size_t length) {
    return "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /A << /S /URI /URI (https://" +
           std::string(length - 8, 'x') + ") >> >>";
  };
  TestPage page;
  page.annots = {link(kMaxAddressBytes), link(kMaxAddressBytes + 1)};
  writeTestPdf(file, {page});
  OpenError error;
  const std::shared_ptr<PdfFile> pdf = PdfFile::open(file.string(), error);
  ASSERT_TRUE(pdf);
  auto lock = pdf->lock();
  fz_context* ctx = threadContext();
  pdf_page* loaded = loadPage(ctx, pdf->document(), 0);
  const std::vector<PageLink> links = readPageLinks(ctx, pdf->document(), loaded);
  fz_drop_page(ctx, &loaded->super);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].target.kind, LinkTarget::Kind::uri);
  EXPECT_EQ(links[0].target.uri.size(), kMaxAddressBytes);
  EXPECT_EQ(links[1].target.kind, LinkTarget::Kind::none);
}

// Past the budget MuPDF's allocations fail with its out-of-memory error,
// and what it frees is available again.
TEST(HostileFiles, MuPdfAllocationsStayWithinTheBudget) {
  fz_context* ctx = threadContext();
  // Nothing cached that MuPDF could drop to make room.
  fz_empty_store(ctx);
  const size_t oldLimit = MuPdfBudget::limit();
  MuPdfBudget::setLimit(MuPdfBudget::inUse() + (4u << 20));
  int refused = 0;
  void* block = nullptr;
  fz_try(ctx) { block = fz_malloc(ctx, 8u << 20); }
  fz_catch(ctx) { refused = fz_caught(ctx); }
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(refused, FZ_ERROR_MEMORY);
  // Each round fits only when the last one's block was given back.
  for (int round = 0; round < 3; ++round) {
    void* fits = fz_malloc_no_throw(ctx, 3u << 20);
    ASSERT_NE(fits, nullptr) << round;
    EXPECT_EQ(fz_realloc_no_throw(ctx, fits, 5u << 20), nullptr) << round;  // the block stays as it was
    fz_free(ctx, fits);
  }
  MuPdfBudget::setLimit(oldLimit);
}

// Loading reads a flat tree's pages once, in order, and so does the pass
// over a form's pages: this many pages would take many minutes if each
// were looked up from the tree's root.
TEST(HostileFiles, LargeFlatPageTreeLoadsAndCloses) {
  TempFolder temp;
  const std::filesystem::path file = temp / "pages.pdf";
  constexpr int kPages = 200'000;
  std::vector<TestPage> pages(kPages);
  const std::string field = std::to_string(3 + 2 * kPages) + " 0 R";
  pages.back().annots = {field};
  TestPdfOptions options;
  options.catalogEntries = "/AcroForm << /Fields [" + field + "] >>";
  options.extraObjects = {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (value) /Rect [10 10 200 30] >>"};
  writeTestPdf(file, pages, options);
  {
    // Closed while it loads: the close is answered at once.
    HostConnection closing;
    ASSERT_TRUE(closing.openDocument(file));
    ASSERT_TRUE(closing.waitForMessage("loadProgress").is_object());
    EXPECT_EQ(closing.waitForReply(closing.post({{"_name", "/Close"}})).value("_success", false), true);
    closing.close();
    ASSERT_TRUE(runUntil([&] { return closing.closedCalls() > 0; }));
  }
  HostConnection connection;
  ASSERT_TRUE(connection.openDocument(file));
  const Json outcome = connection.waitForLoad();
  ASSERT_EQ(outcome.value("_name", ""), "documentDimensions");
  EXPECT_EQ(outcome["pageDimensions"].size(), static_cast<size_t>(kPages));
  // The last page is reached through the tree as the first one is.
  const Json lastId = outcome["pageDimensions"][kPages - 1]["id"];
  expectAnswered(connection, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}, {"pageId", lastId}});
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  connection.close();
  ASSERT_TRUE(runUntil([&] { return connection.closedCalls() > 0; }));
}

}  // namespace
}  // namespace zelk::testing
