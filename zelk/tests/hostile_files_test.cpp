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
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// Small files that make a naive reader copy one string thousands of times,
// or nest without end: each loads or fails with a code, every request on
// it is answered, and the process's memory stays bounded, with MuPDF's
// budget as the engine sets it.

constexpr int kReferrers = 3000;
constexpr size_t kSharedTextBytes = 5u << 20;
// What the whole process may add to its resident memory while one file is
// worked on (the sanitizers' own bookkeeping included), and what MuPDF may
// add to what it holds.
constexpr size_t kPeakBound = size_t{1} << 30;

// Sets MuPDF's budget for a scope, and puts the old one back however the
// scope ends.
class BudgetLimit {
 public:
  explicit BudgetLimit(size_t bytes) : old_(MuPdfBudget::limit()) { MuPdfBudget::setLimit(bytes); }
  ~BudgetLimit() { MuPdfBudget::setLimit(old_); }
  BudgetLimit(const BudgetLimit&) = delete;
  BudgetLimit& operator=(const BudgetLimit&) = delete;

 private:
  size_t old_;
};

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
  MemoryWatch() {
    MuPdfBudget::resetPeak();
    mupdfBefore_ = MuPdfBudget::inUse();
    // Resets the kernel's high-water mark to what is resident now.
    peakReset_ = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    residentBefore_ = statusBytes("VmRSS");
  }

  // None when the high-water mark could not be reset.
  std::optional<size_t> residentGrowth() const {
    if (!peakReset_) return std::nullopt;
    const size_t peak = statusBytes("VmHWM");
    return peak > residentBefore_ ? peak - residentBefore_ : 0;
  }
  size_t mupdfGrowth() const { return MuPdfBudget::peak() - mupdfBefore_; }

 private:
  size_t mupdfBefore_ = 0;
  size_t residentBefore_ = 0;
  bool peakReset_ = false;
};

const std::string kSharedText(kSharedTextBytes, 'a');

std::string times(int count, const std::string& item) {
  std::string all;
  all.reserve(item.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) all += item;
  return all;
}

// One page whose annotations all carry `annot`; object 5 is the long text,
// `extra` objects 6 on.
void writeAnnotatedPage(const std::filesystem::path& file, const std::string& annot, std::vector<std::string> extra) {
  TestPage page;
  page.annots.assign(kReferrers, annot);
  TestPdfOptions options;
  options.extraObjects = {"(" + kSharedText + ")"};
  options.extraObjects.insert(options.extraObjects.end(), extra.begin(), extra.end());
  writeTestPdf(file, {page}, options);
}

// An outline of kReferrers entries (objects 7 on) that all show object 5.
void writeOutlinedFile(const std::filesystem::path& file) {
  TestPdfOptions options;
  options.catalogEntries = "/Outlines 6 0 R";
  options.extraObjects = {"(" + kSharedText + ")", "<< /Type /Outlines /First 7 0 R /Last " +
                                                       std::to_string(6 + kReferrers) + " 0 R /Count " +
                                                       std::to_string(kReferrers) + " >>"};
  for (int i = 0; i < kReferrers; ++i) {
    const int number = 7 + i;
    std::string item = "<< /Title 5 0 R /Parent 6 0 R /Dest [3 0 R /XYZ 0 792 0]";
    if (i + 1 < kReferrers) item += " /Next " + std::to_string(number + 1) + " 0 R";
    options.extraObjects.push_back(item + " >>");
  }
  writeTestPdf(file, {TestPage{}}, options);
}

// The texts under `key` of a reply's records: the shared text whole while
// the reply has room for it, then cut to a record's bound; the reply stops
// before every referrer has its record.
void expectTextsWithinTheReply(const Json& reply, const char* key) {
  const Json& data = reply["data"];
  ASSERT_TRUE(data.is_array() && !data.empty()) << reply.dump().substr(0, 200);
  EXPECT_LT(data.size(), static_cast<size_t>(kReferrers));
  EXPECT_EQ(data[0].value(key, ""), kSharedText);
  size_t total = 0;
  for (const Json& record : data) {
    const std::string text = record.value(key, "");
    total += text.size();
    if (text.size() == kSharedText.size()) continue;
    EXPECT_EQ(text, boundedRecordText(kSharedText));
  }
  EXPECT_LE(total, kMaxReplyTextBytes);
}

struct HostileFile {
  const char* name;
  std::function<void(const std::filesystem::path&)> write;
  // Checks the replies to the page's annotations and the outline.
  std::function<void(const Json& annotations, const Json& outline)> check = [](const Json&, const Json&) {};
  // Checks the file's first page as the engine reads it.
  std::function<void(PdfFile& pdf, pdf_page* page)> checkPage = [](PdfFile&, pdf_page*) {};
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
                            {"<< /S /URI /URI 7 0 R >>", "(https://" + kSharedText + ")"});
       },
       [](const Json&, const Json&) {},
       [](PdfFile& pdf, pdf_page* page) {
         // Every link is there, where the file puts it; an address too long
         // for the opener leads nowhere.
         const std::vector<PageLink> links = readPageLinks(threadContext(), pdf.document(), page);
         ASSERT_EQ(links.size(), static_cast<size_t>(kReferrers));
         for (const PageLink& link : links) {
           EXPECT_EQ(link.target.kind, LinkTarget::Kind::none);
           EXPECT_EQ(link.area.x, 10);
           EXPECT_EQ(link.area.y, 792 - 50);
           EXPECT_EQ(link.area.width, 40);
           EXPECT_EQ(link.area.height, 40);
         }
       }},
      {"notes sharing one long text",
       [](const auto& file) {
         writeAnnotatedPage(file, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /T 5 0 R /Contents 5 0 R >>",
                            {});
       },
       [](const Json& annotations, const Json&) {
         expectTextsWithinTheReply(annotations, "T");
         // The author took the room a whole text needs: the notes are cut.
         EXPECT_EQ(annotations["data"][0].value("Contents", ""), boundedRecordText(kSharedText));
       }},
      {"outline entries sharing one long title", writeOutlinedFile,
       [](const Json&, const Json& outline) { expectTextsWithinTheReply(outline, "title"); }},
      {"graphics states nested six million deep",
       [](const auto& file) { writeTestPdf(file, {TestPage{.content = times(6'000'000, "q\n")}}); }},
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
    {
      // As the engine reads a page: one piece of work, within its bound.
      OpenError error;
      const std::shared_ptr<PdfFile> pdf = PdfFile::open(file.string(), error);
      ASSERT_TRUE(pdf);
      auto lock = pdf->lock();
      const MuPdfBudget::Operation operation;
      fz_context* ctx = threadContext();
      pdf_page* page = nullptr;
      fz_try(ctx) { page = loadPage(ctx, pdf->document(), 0); }
      fz_catch(ctx) { page = nullptr; }
      ASSERT_NE(page, nullptr);
      hostile.checkPage(*pdf, page);
      fz_drop_page(ctx, &page->super);
    }
    EXPECT_LE(watch.mupdfGrowth(), kPeakBound);
    const auto growth = watch.residentGrowth();
    if (growth) {
      EXPECT_LT(*growth, kPeakBound);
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
  const BudgetLimit limit(MuPdfBudget::inUse() + (4u << 20));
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
}

// One piece of work takes no more than its share of the budget, except the
// copy of a whole document, which is as large as the document. The blocks
// are never touched: only their bookkeeping is tried.
TEST(HostileFiles, OnlyWholeDocumentWorkGoesPastAnOperationsShare) {
  fz_context* ctx = threadContext();
  const BudgetLimit limit(MuPdfBudget::inUse() + MuPdfBudget::kOperationBytes * 2);
  const size_t beyondShare = MuPdfBudget::kOperationBytes + (16u << 20);
  const MuPdfBudget::Operation operation;
  EXPECT_EQ(fz_malloc_no_throw(ctx, beyondShare), nullptr);
  {
    const MuPdfBudget::WholeDocumentWork whole;
    void* copy = fz_malloc_no_throw(ctx, beyondShare);
    EXPECT_NE(copy, nullptr);
    fz_free(ctx, copy);
  }
  EXPECT_EQ(fz_malloc_no_throw(ctx, beyondShare), nullptr);
}

// A request during which MuPDF had no memory for what it needed fails with
// the engine's out-of-memory code, even where MuPDF caught the refusal
// itself and would have answered with less (an outline without titles, a
// note without its text); once memory is there again it succeeds.
TEST(HostileFiles, RequestsMuPdfHadNoMemoryForFail) {
  struct Case {
    const char* name;
    TestPage page;
    TestPdfOptions options;
    Json request;
    const char* key;  // what the record shows of object 5
  };
  const std::string text = "(" + std::string(1u << 20, 'b') + ")";
  TestPdfOptions outlined;
  outlined.catalogEntries = "/Outlines 6 0 R";
  outlined.extraObjects = {text, "<< /First 7 0 R /Count 1 >>", "<< /Title 5 0 R /Parent 6 0 R >>"};
  TestPage noted;
  noted.annots = {"<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents 5 0 R >>"};
  TestPdfOptions noteText;
  noteText.extraObjects = {text};
  const std::vector<Case> cases = {
      {"outline", TestPage{}, outlined, {{"_name", "/Load"}, {"_handler", "OUTLINE"}}, "title"},
      {"notes", noted, noteText, {{"_name", "/Load"}, {"_handler", "ANNOTATION"}}, "Contents"},
  };
  TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTestPdf(temp / "file.pdf", {c.page}, c.options);
    HostConnection connection;
    ASSERT_TRUE(connection.openDocument(temp / "file.pdf"));
    const Json outcome = connection.waitForLoad();
    ASSERT_EQ(outcome.value("_name", ""), "documentDimensions");
    Json request = c.request;
    request["pageId"] = outcome["pageDimensions"][0]["id"];
    {
      fz_empty_store(threadContext());
      const BudgetLimit limit(MuPdfBudget::inUse() + (256u << 10));
      const Json refused = connection.waitForReply(connection.post(request));
      EXPECT_EQ(refused["_success"], false) << refused.dump().substr(0, 200);
      EXPECT_EQ(refused["_errorCode"], kFailed);
    }
    const Json answered = connection.waitForReply(connection.post(request));
    ASSERT_EQ(answered["_success"], true) << answered.dump().substr(0, 200);
    ASSERT_EQ(answered["data"].size(), 1u);
    EXPECT_EQ(answered["data"][0].value(c.key, "").size(), text.size() - 2);
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    connection.close();
    ASSERT_TRUE(runUntil([&] { return connection.closedCalls() > 0; }));
  }
}

// The default budget is a quarter of the memory there is, within 1 to 4
// GiB, and never most of a small memory; a control group's limit, or its
// parent's, counts as the memory there is.
TEST(HostileFiles, DefaultBudgetFitsTheMemoryThereIs) {
  constexpr size_t kGiB = size_t{1} << 30;
  const std::vector<std::pair<size_t, size_t>> budgets = {
      {32 * kGiB, 4 * kGiB}, {8 * kGiB, 2 * kGiB}, {2 * kGiB, kGiB}, {kGiB, kGiB / 2}, {512u << 20, 256u << 20}};
  for (const auto& [memory, budget] : budgets) EXPECT_EQ(MuPdfBudget::defaultLimitFor(memory), budget) << memory;

  TempFolder temp;
  const std::filesystem::path root = temp / "cgroup";
  auto limitFile = [&](const std::string& group, const std::string& text) {
    std::filesystem::create_directories(root / group);
    std::ofstream(root / group / "memory.max") << text << "\n";
  };
  limitFile("user", "max");
  limitFile("user/app", "3221225472");
  limitFile("user/app/tab", "max");
  limitFile("small", "1073741824");
  limitFile("small/big", "8589934592");
  struct Case {
    std::string membership;
    std::optional<size_t> limit;
  };
  const std::vector<Case> cases = {
      {"0::/user/app/tab\n", 3 * kGiB},
      {"0::/small/big\n", kGiB},
      {"0::/user\n", std::nullopt},
      {"0::/\n", std::nullopt},
      {"4:memory:/user/app\n", std::nullopt},  // the older hierarchy only
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MuPdfBudget::controlGroupLimit(root, c.membership), c.limit) << c.membership;
}

// Loading reads a flat tree's pages once, in order, and so does the pass
// over a form's pages: this many pages would take many minutes if each
// were looked up from the tree's root. Rearranged, saved and closed, it
// leaves nothing behind.
TEST(HostileFiles, LargeFlatPageTreeLoadsRearrangesAndCloses) {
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
  // Extracting and rearranging write the new tree in one pass. Requests
  // name pages in 16 bits: the rearrangement keeps every page after the
  // first that one can name, so that more pages than MuPDF can count the
  // holders of (32,767) have their root as parent.
  const std::filesystem::path two = temp / "two.pdf";
  const Json extracted = connection.waitForReply(connection.post(
      {{"_name", "/Document.ExtractPages"}, {"entries", {0, 1}}, {"uris", Json::array()}, {"output", two.string()}}));
  EXPECT_EQ(extracted.value("_success", false), true) << extracted.dump();
  EXPECT_EQ(second_reader::popplerPageCount(two.string()), 2);
  constexpr int kNamedPages = 0xffff;
  Json kept = Json::array();
  for (int page = 1; page < kNamedPages; ++page) kept.push_back(page);
  const Json rearranged =
      connection.waitForReply(connection.post({{"_name", "/Document.ReorganizePages"}, {"entries", kept}}));
  EXPECT_EQ(rearranged.value("_success", false), true) << rearranged.dump().substr(0, 300);
  const std::filesystem::path saved = temp / "saved.pdf";
  EXPECT_EQ(connection.waitForReply(connection.post({{"_name", "/Document.Save"}, {"url", saved.string()}}))
                .value("_success", false),
            true);
  EXPECT_EQ(second_reader::qpdfProblems(saved.string()), "");
  EXPECT_EQ(second_reader::popplerPageCount(saved.string()), kNamedPages - 1);
  connection.waitForReply(connection.post({{"_name", "/Close"}}));
  connection.close();
  ASSERT_TRUE(runUntil([&] { return connection.closedCalls() > 0; }));
}

}  // namespace
}  // namespace zelk::testing
