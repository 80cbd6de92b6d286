/*
 * Drives the thumbnail service with the real PDF engine, PNG codec and disk, and checks its
 * pictures, its replies and how it stops. A request is a JSON message handed to the service, whose
 * worker draws the page; the reply comes back as a task for the main thread. The tests play that
 * thread themselves, so nothing lands in `sent` until one of them runs the posted tasks. Small PDF
 * writers supply the pages the samples lack: odd shapes, and drawings that would practically never
 * end. A rasterizer that counts its opens shows when a document is reused, and one that hangs
 * shows what a stop does then.
 */
#include <gtest/gtest.h>

#include <QtGui/QImage>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>

#include "common/picture_fit.h"
#include "host/core/thumb_document.h"
#include "host/core/thumb_service.h"
#include "host/os/linux/linux_file_system.h"
#include "host/os/linux/qt_image_codec.h"
#include "host/os/linux/zelk_pdf_rasterizer.h"
#include "temporary_folder.h"
#include "test_paths.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

std::string SamplePdf(const std::string& name) { return std::string(test_paths::samplePdfs()) + "/" + name; }

// A PDF file of these objects, numbered from 1; the first is the catalog.
void WritePdf(const std::string& path, const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.7\n";
  // Object 0 heads the list of free objects, so the table has one entry more than there are
  // objects.
  std::string table = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    char offset[32];
    // The offset is read before the object is appended. An entry must be exactly 20 bytes, since
    // readers find it by multiplying: 10 digits, a space, 5 digits, a space, the letter, a space
    // and the newline.
    std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
    table += offset;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The trailer has to name the byte where the table begins, so the length is taken before the
  // table is added.
  const std::size_t start = pdf.size();
  pdf += table + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(start) + "\n%%EOF\n";
  // The unnamed stream is closed at the end of the statement, so the file is complete when the
  // function returns.
  std::ofstream(path, std::ios::binary) << pdf;
}

// Where a page of 3 KB asks for 10^12 rectangles: twelve levels of form
// XObjects, each drawing the next ten times, run from the page's contents or
// from the procedure of a Type 3 glyph the page shows.
enum class Endless { kForms, kType3Glyph };

// Objects refer to each other by number, so the order in which they are added matters: 1 to 3 are
// the catalog, the page tree and the page, 4 is the page's contents, and 5 to 16 are the twelve
// forms. The glyph variant adds the font as 17 and the glyph's procedure as 18.
void WriteEndlessPage(const std::string& path, Endless where = Endless::kForms) {
  constexpr int kLevels = 12;
  std::string names;
  // All forms share this one list of names, from /F0 as object 5 to /F11 as object 16.
  for (int i = 0; i < kLevels; ++i) names += "/F" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
  const auto tenTimes = [](const std::string& op) {
    std::string ops;
    for (int i = 0; i < 10; ++i) ops += op + " ";
    return ops;
  };
  // The length counts the body alone, without the line breaks around it.
  const auto stream = [](const std::string& dictionary, const std::string& body) {
    return "<< " + dictionary + " /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream";
  };
  const std::string font = std::to_string(5 + kLevels);
  const bool glyph = where == Endless::kType3Glyph;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " +
          (glyph ? "/Font << /T3 " + font + " 0 R >>" : "/XObject << " + names + ">>") + " >> >>",
      stream("", glyph ? "BT /T3 100 Tf 10 10 Td (A) Tj ET" : tenTimes("/F0 Do"))};
  // The page or glyph draws /F0 ten times, each of /F0 to /F10 draws the next form ten times, and
  // /F11 fills one rectangle: 10 * 10^11 = 10^12.
  for (int i = 0; i < kLevels; ++i) {
    objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << " + names +
                                 ">> >>",
                             i + 1 < kLevels ? tenTimes("/F" + std::to_string(i + 1) + " Do") : "0 0 1 1 re f"));
  }
  if (glyph) {
    // The page shows the letter A, code 65, which the encoding maps to the procedure /a. At size
    // 100 and a matrix of 0.001, the glyph's 1000 units cover 100 units of the page.
    objects.push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                      "/CharProcs << /a " + std::to_string(6 + kLevels) + " 0 R >> /Encoding << /Differences [65 /a] >> "
                      "/FirstChar 65 /LastChar 65 /Widths [1000] /Resources << /XObject << " + names + ">> >> >>");
    objects.push_back(stream("", "1000 0 0 0 1000 1000 d1 " + tenTimes("/F0 Do")));
  }
  WritePdf(path, objects);
}

// Blank pages of the given media boxes ("0 0 842 595") and /Rotate values.
void WritePages(const std::string& path, const std::vector<std::pair<std::string, int>>& pages) {
  std::string kids;
  // Pages start at object 3, after the catalog and the page tree, so page index 0 is object 3.
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(i + 3) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"};
  for (const auto& [box, rotate] : pages) {
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + box + "] /Rotate " +
                      std::to_string(rotate) + " >>");
  }
  WritePdf(path, objects);
}

// The engine's rasterizer, counting the documents it opened.
struct CountingRasterizer final : PdfRasterizer {
  ZelkPdfRasterizer real;
  // Atomic, since the service's worker counts while the test's thread reads.
  std::atomic<int> opens = 0;
  std::unique_ptr<RasterDocument> open(const std::string& path, const std::string& password) override {
    // Counted before the attempt, so an open that fails counts as well.
    ++opens;
    return real.open(path, password);
  }
};

// A window that asks for thumbnails and keeps what it is sent.
struct FakeRequester final : ThumbTaskProvider {
  // Stands for the window's life: a test resets it to play a window that closed with requests
  // pending.
  std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
  std::shared_ptr<ThumbDocument> document;
  // Several requesters can write to the same list, which makes the order of replies across windows
  // visible.
  std::vector<json>* sent;
  explicit FakeRequester(std::vector<json>* sent) : sent(sent) {}
  std::unique_ptr<ThumbTask> CreateThumbTask(const std::string& url, const std::string& password) override {
    // Requests in a row for one url share a document, and another url replaces it. A new password
    // alone does not. Each task holds its own reference, so a replaced document lives on until its
    // tasks are gone.
    if (!document || document->url() != url) document = std::make_shared<ThumbDocument>(url, password);
    auto task = std::make_unique<ThumbTask>();
    task->document = document;
    return task;
  }
  void SendTextOnMainThread(std::string_view text) override { sent->push_back(json::parse(text)); }
};

class ThumbServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping returns from here, so neither the service is started nor the test's body run.
    if (!std::filesystem::exists(SamplePdf("pdflatex-4-pages.pdf"))) GTEST_SKIP() << "no sample PDFs";
    slot.StartThumbService();
  }

  // A valid request for the sample's second page; `members` replace or add entries, so a test
  // names only what it changes.
  json request(std::int64_t id, const json& members) {
    json message = {{"_name", "/Thumb.Load"}, {"_id", id},      {"url", SamplePdf("pdflatex-4-pages.pdf")},
                    {"password", ""},         {"pageIndex", 1}, {"width", 200},
                    {"height", 258},          {"isDark", false}, {"darkExclusionValue", 0.16},
                    {"output", folder / "t.png"}};
    message.update(members);
    return message;
  }
  // Needs a started service: after a stop, the slot's current service is null.
  void enqueue(FakeRequester& requester, std::int64_t id, const json& members = json::object()) {
    slot.Current()->Enqueue(requester, requester.alive, request(id, members));
  }
  // Runs the main thread's tasks until `count` late replies were sent.
  void waitForReplies(std::size_t count) {
    // The count is the total since the test began, not the number of new replies. There is no time
    // limit, so a reply that never comes shows as a test that hangs.
    while (sent.size() < count) {
      host.runPosted();
      std::this_thread::yield();
    }
  }

  WindowTestHost host;
  TemporaryFolder folder;
  CountingRasterizer rasterizer;
  QtImageCodec images;
  LinuxFileSystem disk;
  // Declared after the ports it is given, so it is destroyed before them.
  ThumbServiceSlot slot{{rasterizer, images, disk, host.mainThread}};
  std::vector<json> sent;
  FakeRequester requester{&sent};
};

TEST(DarkenBitmap, MapsColoursAndKeepsAlpha) {
  // The expected bytes follow floor + (255 - in) * (255 - floor) / 255 in whole numbers, where
  // floor is the value times 255, cut to a whole number within 0 to 255. For 0.16 the floor is 40,
  // and 128 becomes 40 + 107 = 147. Values far outside 0 to 1 act like the nearer end.
  struct Case {
    float value;
    std::uint8_t in, out;
  } cases[] = {{0.16f, 255, 40}, {0.16f, 0, 255}, {0.16f, 128, 40 + 127 * 215 / 255},
               {0.5f, 255, 127}, {0.0f, 255, 0},  {2.0f, 0, 255},
               {1e30f, 255, 255}, {-1e30f, 0, 255}, {-1e30f, 255, 0}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> pixel = {c.in, c.in, c.in, 77};
    DarkenBitmap(pixel, c.value);
    EXPECT_EQ(pixel, (std::vector<std::uint8_t>{c.out, c.out, c.out, 77})) << c.value << " " << int(c.in);
  }
}

TEST_F(ThumbServiceTest, WritesThePictureOnlyForSizesAndPagesItHas) {
  struct Case {
    json members;
    bool written;
  } cases[] = {
      {{{"width", 2048}, {"height", 2048}}, true},
      {{{"width", 2049}}, false},
      {{{"height", 2049}}, false},
      {{{"width", 0}}, false},
      {{{"height", 0.5}}, false},
      {{{"width", 1e300}}, false},
      {{{"pageIndex", 4}}, false},
      {{{"pageIndex", -1}}, false},
      {{{"output", folder / "missing/t.png"}}, false},
      {{{"url", folder / "none.pdf"}}, false},
      {{{"pageIndex", 3}, {"width", 10.9}, {"height", 1}}, true},
      // The A4 page fills the width, cut to 100, and is 141 high.
      {{{"pageIndex", 3}, {"width", 100.9}, {"height", 1000}}, true},
  };
  // Ids run from 1 and each request gets one reply, so the id is also the number of replies to
  // wait for.
  std::int64_t id = 0;
  for (const Case& c : cases) {
    // A picture left by an earlier case would pass for one written by this case.
    std::filesystem::remove(folder / "t.png");
    enqueue(requester, ++id, c.members);
    waitForReplies(id);
    const json& reply = sent.back();
    EXPECT_EQ(reply["_name"], "RE:/Thumb.Load");
    EXPECT_EQ(reply["_to"], id);
    EXPECT_GE(reply["seconds"].get<double>(), 0);
    EXPECT_EQ(reply["_success"], c.written) << c.members << reply;
    EXPECT_EQ(reply.contains("_error"), !c.written) << c.members;
    // Only a document that is not there is told apart: the application
    // expects such files in its history.
    EXPECT_EQ(reply.value("_notFound", false), c.members.contains("url")) << c.members;
    EXPECT_EQ(std::filesystem::exists(folder / "t.png"), c.written) << c.members;
  }
  // Only the picture is left behind, never a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
  EXPECT_EQ(QImage(QString::fromStdString(folder / "t.png")).size(), QSize(100, 141));
}

TEST_F(ThumbServiceTest, PixelsAreTheEnginesDrawingLightOrDark) {
  enqueue(requester, 1, {{"output", folder / "light.png"}});
  enqueue(requester, 2, {{"output", folder / "dark.png"}, {"isDark", true}});
  waitForReplies(2);
  ASSERT_EQ(sent[1]["_success"], true) << sent[1];

  // The A4 page in the 200 x 258 box: 182 wide.
  constexpr int kWidth = 182, kHeight = 258;
  // Draws the same page directly, at the size the service should have chosen, so that the file can
  // be compared byte by byte.
  auto document = ZelkPdfRasterizer().open(SamplePdf("pdflatex-4-pages.pdf"), "");
  ASSERT_NE(document, nullptr);
  const auto drawn = document->renderPage(1, kWidth, kHeight);
  ASSERT_TRUE(drawn);
  auto darkened = *drawn;
  DarkenBitmap(darkened, 0.16f);
  for (const auto& [file, expected] : {std::pair(folder / "light.png", *drawn), std::pair(folder / "dark.png", darkened)}) {
    // On a little-endian machine this format lies in memory as blue, green, red and a filler byte,
    // the order in which the drawn bytes are compared.
    const QImage png = QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(kWidth, kHeight)) << file;
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      const auto* row = png.constScanLine(y);
      // Every fourth byte is skipped, as the file's filler says nothing about the drawing's alpha.
      for (int x = 0; x < kWidth * 4; ++x) differing += x % 4 != 3 && row[x] != expected[y * kWidth * 4 + x];
    }
    EXPECT_EQ(differing, 0) << file;
  }
  // The paper's corner: white, or 40 dark.
  EXPECT_EQ(QImage(QString::fromStdString(folder / "dark.png")).pixel(0, 0), qRgb(40, 40, 40));
}

TEST(FitPictureInBox, KeepsThePagesProportions) {
  struct Case {
    double pageWidth, pageHeight;
    int boxWidth, boxHeight;
    folivra::PictureSize fitted;
  } cases[] = {
      {595.276, 841.89, 200, 258, {182, 258}},  // A4
      {841.89, 595.276, 200, 258, {200, 141}},  // A4 lying
      {841.89, 595.276, 258, 200, {258, 182}},
      {612, 792, 200, 258, {200, 258}},  // Letter: 199.4 wide, within a pixel
      {612, 792, 300, 388, {300, 388}},
      {100, 100, 258, 200, {200, 200}},
      {5000, 1, 200, 258, {200, 1}},  // never below a pixel
      {1, 5000, 200, 258, {1, 258}},
      {0, 792, 200, 258, {200, 258}},  // no usable size: the whole box
      {612, -1, 200, 258, {200, 258}},
      {std::numeric_limits<double>::infinity(), 792, 200, 258, {200, 258}},
      {std::numeric_limits<double>::quiet_NaN(), 792, 200, 258, {200, 258}},
      {1e-320, 1e-320, 200, 258, {200, 258}},
  };
  for (const Case& c : cases) {
    const auto fitted = folivra::fitPictureInBox(c.pageWidth, c.pageHeight, c.boxWidth, c.boxHeight);
    EXPECT_EQ(fitted, c.fitted) << c.pageWidth << " x " << c.pageHeight << " in " << c.boxWidth << " x "
                                << c.boxHeight << ": " << fitted.width << " x " << fitted.height;
  }
}

TEST_F(ThumbServiceTest, APageOfAnotherShapeKeepsItsProportions) {
  const std::string file = folder / "shapes.pdf";
  // The second page is upright but turned by 90 degrees, so it is shown lying like the first: 200
  // * 595 / 842 gives 141 for both.
  WritePages(file, {{"0 0 842 595", 0}, {"0 0 595 842", 90}, {"0 0 612 792", 0}});
  const QSize expected[] = {{200, 141}, {200, 141}, {200, 258}};
  for (int page = 0; page < 3; ++page) {
    const std::string output = folder / ("page" + std::to_string(page) + ".png");
    enqueue(requester, page + 1, {{"url", file}, {"pageIndex", page}, {"output", output}});
    waitForReplies(page + 1);
    ASSERT_EQ(sent.back()["_success"], true) << sent.back();
    EXPECT_EQ(QImage(QString::fromStdString(output)).size(), expected[page]) << "page " << page;
  }
}

TEST_F(ThumbServiceTest, AnswersInArrivalOrderAndOnlyWindowsThatStillExist) {
  FakeRequester closing(&sent);
  enqueue(requester, 1);
  enqueue(closing, 2);
  // The document has no such page, but the failure is a reply too and keeps its place between 1
  // and 4.
  enqueue(requester, 3, {{"pageIndex", 9}});
  enqueue(requester, 4);
  // However far the worker has got, no reply has been delivered yet, because this thread has not
  // run its tasks. The window is therefore gone before reply 2 could reach it.
  closing.alive.reset();
  waitForReplies(3);
  // One more round, so that a stray reply to the closed window would show up in the count.
  host.runPosted();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ((std::vector<json>{sent[0]["_to"], sent[1]["_to"], sent[2]["_to"]}), (std::vector<json>{1, 3, 4}));
}

TEST_F(ThumbServiceTest, StopDropsTheRequestsNotAnsweredYet) {
  for (int id = 1; id <= 5; ++id) enqueue(requester, id);
  slot.StopThumbService();
  // Replies posted before the stop may still be queued here; running them must send nothing.
  host.runPosted();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(slot.Current(), nullptr);
  // Started again, it serves anew.
  slot.StartThumbService();
  enqueue(requester, 6);
  waitForReplies(1);
  EXPECT_EQ(sent[0]["_to"], 6);
}

TEST_F(ThumbServiceTest, APageOverItsBudgetIsGivenUpWithItsDocument) {
  // A service of its own with 100 ms for a page; the fixture's one stays idle in this test.
  ThumbServiceSlot budgeted({rasterizer, images, disk, host.mainThread}, std::chrono::milliseconds(100));
  budgeted.StartThumbService();
  std::int64_t id = 0;
  for (const Endless where : {Endless::kForms, Endless::kType3Glyph}) {
    // The id is 0 in the first round and 2 in the second, so each kind of page gets its own file
    // and url.
    const std::string endless = folder / ("endless" + std::to_string(id) + ".pdf");
    WriteEndlessPage(endless, where);
    // The requester hands over the same document both times, so a second open can only come from
    // the service having ended the first.
    for (int again = 0; again < 2; ++again) {
      budgeted.Current()->Enqueue(requester, requester.alive, request(++id, {{"url", endless}, {"pageIndex", 0}}));
      waitForReplies(id);
      EXPECT_EQ(sent.back()["_success"], false) << endless;
      EXPECT_EQ(sent.back()["_error"], "the page took longer than 100 ms to draw") << endless;
      // The ended document draws nothing more: the next request opens the file anew.
      EXPECT_EQ(rasterizer.opens, id) << endless;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
}

TEST_F(ThumbServiceTest, StopEndsAPageBeingDrawn) {
  const std::string endless = folder / "endless.pdf";
  WriteEndlessPage(endless);
  // The count rises on the worker as it opens the file, so waiting for it makes the stop meet a
  // request under way, not one still queued.
  enqueue(requester, 1, {{"url", endless}, {"pageIndex", 0}});
  while (rasterizer.opens == 0) std::this_thread::yield();
  // Within the default budget: the stop itself ends the drawing, or this
  // test would not end.
  slot.StopThumbService();
  host.runPosted();
  EXPECT_TRUE(sent.empty());
}

// Documents whose drawing ignores its abort until the test lets it go, as
// MuPDF can in work it does not check its abort in.
struct StuckRasterizer final : PdfRasterizer {
  // Shared by the test and the stuck document, either of which may be the last to hold it. The
  // mutex guards the three flags: the drawing sets the first, the test the second and the
  // document's destructor the third, and each change is signalled.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool drawing = false, released = false, closed = false;
  };
  struct Document final : RasterDocument {
    std::shared_ptr<Gate> gate;
    explicit Document(std::shared_ptr<Gate> gate) : gate(std::move(gate)) {}
    ~Document() override {
      // The lock is let go at the end of this body, before the member `gate` gives up what may be
      // the last reference to the mutex.
      std::lock_guard lock(gate->mutex);
      gate->closed = true;
      gate->changed.notify_all();
    }
    int pageCount() override { return 1; }
    std::optional<PdfPageSize> pageSize(int) override { return PdfPageSize{100, 100}; }
    std::optional<std::vector<std::uint8_t>> renderPage(int, int width, int height) override {
      std::unique_lock lock(gate->mutex);
      gate->drawing = true;
      gate->changed.notify_all();
      // Waiting gives up the mutex, so the test can see `drawing` and later set `released`. A
      // release that came first is not missed, as the flag is checked before sleeping.
      gate->changed.wait(lock, [this] { return gate->released; });
      // White and opaque, four bytes a pixel; the cast comes first so that the product is worked
      // out in size_t.
      return std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 255);
    }
    void abort() override {}
  };
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  std::unique_ptr<RasterDocument> open(const std::string&, const std::string&) override {
    return std::make_unique<Document>(gate);
  }
};

TEST_F(ThumbServiceTest, StopLeavesADrawingThatDoesNotEnd) {
  StuckRasterizer stuck;
  // The test's own reference keeps the gate usable after the worker has destroyed its document.
  const auto gate = stuck.gate;
  {
    ThumbServiceSlot stuckSlot({stuck, images, disk, host.mainThread});
    stuckSlot.StartThumbService();
    FakeRequester leaving(&sent);
    stuckSlot.Current()->Enqueue(leaving, leaving.alive, request(1, {{"pageIndex", 0}}));
    {
      std::unique_lock lock(gate->mutex);
      // Stopping any earlier might only drop a queued request and never meet a drawing in
      // progress.
      gate->changed.wait(lock, [&] { return gate->drawing; });
    }
    // Returns while the page is still being drawn.
    stuckSlot.StopThumbService();
    // Read without the mutex: the worker is held in its drawing until `released` is set, so
    // nothing can be changing the flag.
    EXPECT_FALSE(gate->closed);
  }
  // Let go after the service, its ports and its window are gone, the worker
  // writes nothing, sends nothing and closes its document.
  {
    std::unique_lock lock(gate->mutex);
    gate->released = true;
    gate->changed.notify_all();
    // Waiting hands the mutex to the worker, which wakes, returns from its drawing and destroys
    // the document.
    gate->changed.wait(lock, [&] { return gate->closed; });
  }
  host.runPosted();
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "t.png"));
}

// Through the window channel: the window holds the document of its last
// request open, and opens it anew once the file changed or did not open.
TEST_F(ThumbServiceTest, TheWindowKeepsItsDocumentUntilTheFileChanges) {
  AddThumbService(host.context.services, slot);
  WindowManager manager{host.context};
  manager.RestoreWindows({});
  const std::string file = folder / "doc.pdf";
  auto load = [&](std::int64_t id, const json& members = json::object()) {
    json message = request(id, {{"url", file}});
    // Applied last, so that a call can replace the url as well, as the ones for the locked file
    // do.
    message.update(members);
    // The request is answered at once with an empty object; the outcome follows as a message of
    // its own.
    EXPECT_EQ(host.request(message), json::object());
    json late;
    // A json made without a value is null, which here means that no reply has come; other messages
    // are passed over.
    while (late.is_null()) {
      for (const json& message : host.messages())
        if (message.value("_name", "") == "RE:/Thumb.Load") late = message;
      std::this_thread::yield();
    }
    EXPECT_EQ(late["_to"], id);
    return late.value("_success", false);
  };

  EXPECT_FALSE(load(1));  // no file yet
  std::filesystem::copy_file(SamplePdf("minimal-document.pdf"), file);
  EXPECT_TRUE(load(2, {{"pageIndex", 0}}));
  EXPECT_TRUE(load(3, {{"pageIndex", 0}}));
  // One open for three requests: the missing file never got as far as the rasterizer, and the
  // third request used the second's document.
  EXPECT_EQ(rasterizer.opens, 1);
  EXPECT_FALSE(load(4, {{"pageIndex", 3}}));  // one page only

  std::filesystem::copy_file(SamplePdf("pdflatex-4-pages.pdf"), file, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(load(5, {{"pageIndex", 3}}));
  // The replaced file accounts for the second open; asking the one-page file for its fourth page
  // opened nothing.
  EXPECT_EQ(rasterizer.opens, 2);

  const std::string locked = SamplePdf("libreoffice-writer-password.pdf");
  // A failed password must not stick to the url: the next request, with the right one, has to open
  // the file.
  EXPECT_FALSE(load(6, {{"url", locked}, {"password", "wrong"}, {"pageIndex", 0}}));
  EXPECT_TRUE(load(7, {{"url", locked}, {"password", "openpassword"}, {"pageIndex", 0}}));
}

}  // namespace
}  // namespace gui
