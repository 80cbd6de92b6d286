/*
 * Tests printing from the page arithmetic up to whole jobs. A job opens its document, asks for a
 * choice through the main thread, and prints from a thread of its own into the device that comes
 * with the choice. The fixture answers the dialog with FakePrinting, and the devices record what
 * they get, hold the job up or write a PDF file. A test therefore starts a job, runs the main
 * thread's posted tasks until the dialog has been answered, waits for the job, and runs the posted
 * tasks again to collect its errors.
 */
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtPrintSupport/QPrinter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <thread>

#include "host/core/print_layout.h"
#include "host/core/print_service.h"
#include "host/os/linux/qt_printing.h"
#include "host/os/linux/zelk_pdf_rasterizer.h"
#include "temporary_folder.h"
#include "test_application.h"
#include "test_paths.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

std::string SamplePdf(const std::string& name) { return std::string(test_paths::samplePdfs()) + "/" + name; }

TEST(PrintLayout, RangesAndOrder) {
  // The range goes in counted from one and comes out counted from zero: pages 2 to 9 of 3 become
  // {1, 2}. A first page of 0 is raised to the first page, and a range wholly past the end gives
  // nothing.
  EXPECT_EQ(ClampPageRange(2, 9, 3), (PageRange{1, 2}));
  EXPECT_EQ(ClampPageRange(0, 1, 3), (PageRange{0, 0}));
  EXPECT_EQ(ClampPageRange(5, 9, 3), std::nullopt);

  // Collated copies repeat the whole run of pages, uncollated ones repeat each page in place.
  // Reversing turns the pages round within each copy, and 0 copies print as one.
  struct Case {
    int copies;
    bool collate;
    bool reverse;
    std::vector<int> sheets;
  } cases[] = {
      {3, true, false, {0, 1, 2, 0, 1, 2, 0, 1, 2}},
      {3, false, false, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
      {1, true, false, {0, 1, 2}},
      {0, false, false, {0, 1, 2}},
      {2, true, true, {2, 1, 0, 2, 1, 0}},
      {2, false, true, {2, 2, 1, 1, 0, 0}},
      {1, false, true, {2, 1, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrintOrder({0, 2}, c.copies, c.collate, c.reverse), c.sheets) << c.copies << c.collate << c.reverse;
}

TEST(QtPrinting, TheDialogsChoicesReachTheJob) {
  // A QPrinter needs Qt's application object, so this comes first.
  TestApplication<> application;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPrintRange(QPrinter::PageRange);
  printer.setFromTo(2, 5);
  printer.setCopyCount(3);
  printer.setCollateCopies(true);
  printer.setPageOrder(QPrinter::LastPageFirst);
  const PrintChoice reversed = ChoiceOfPrinter(printer);
  EXPECT_TRUE(reversed.pageRange);
  // The page numbers stay counted from one, the form that ClampPageRange takes.
  EXPECT_EQ(reversed.firstPage, 2);
  EXPECT_EQ(reversed.lastPage, 5);
  EXPECT_EQ(reversed.copies, 3);
  EXPECT_TRUE(reversed.collate);
  EXPECT_TRUE(reversed.reverse);
  printer.setPageOrder(QPrinter::FirstPageFirst);
  EXPECT_FALSE(ChoiceOfPrinter(printer).reverse);
}

TEST(PrintLayout, PicturesFitTurnAndCentre) {
  // A letter page on a portrait sheet: as large as fits, then cut to the longest side.
  EXPECT_EQ(PlanPagePicture(816, 1056, 4800, 6300), (PagePicture{2782, 3600, false}));
  // The picture is enlarged until its width fills the sheet: 4800 / 2782 is about 1.725, so 3600
  // rows become 6211. Half of the 89 rows left over, rounded down, puts y at 44.
  EXPECT_EQ(CentredPlacement(4800, 6300, 2782, 3600), (Placement{0, 44, 4800, 6211}));
  // A landscape page on a portrait sheet is turned.
  EXPECT_EQ(PlanPagePicture(800, 600, 2400, 3300), (PagePicture{3200, 2400, true}));
  // The plan above gives the size before the turn: the smaller of 3300 / 800 and 2400 / 600 is 4,
  // which makes 3200 by 2400. Once turned, the picture is 2400 by 3200, and half of the 100 spare
  // rows puts y at 50.
  EXPECT_EQ(CentredPlacement(2400, 3300, 2400, 3200), (Placement{0, 50, 2400, 3200}));
  // A page or sheet without width, and a page of infinite size, get no plan, so neither a zero nor
  // an infinity ends up in a picture's size.
  EXPECT_EQ(PlanPagePicture(0, 600, 2400, 3300), std::nullopt);
  EXPECT_EQ(PlanPagePicture(800, 600, 0, 3300), std::nullopt);
  EXPECT_EQ(PlanPagePicture(std::numeric_limits<double>::infinity(), 600, 2400, 3300), std::nullopt);
  EXPECT_EQ(PlanPagePicture(800, std::numeric_limits<double>::infinity(), 2400, 3300), std::nullopt);

  // Pixels 3 wide, 2 high, turned clockwise: 2 wide, 3 high.
  const std::vector<std::uint8_t> picture = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                             4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6};
  // Four equal bytes make one pixel. The rows 1 2 3 and 4 5 6 become 4 1, 5 2 and 6 3: the left
  // column, read from the bottom up, is the new top row.
  const std::vector<std::uint8_t> turned = {4, 4, 4, 4, 1, 1, 1, 1, 5, 5, 5, 5,
                                            2, 2, 2, 2, 6, 6, 6, 6, 3, 3, 3, 3};
  EXPECT_EQ(TurnClockwise(picture, 3, 2), turned);
  // The name is what follows the last slash or backslash, or the whole text when it has neither.
  EXPECT_EQ(PrintDocumentName("/docs/a b.pdf"), "a b.pdf");
  EXPECT_EQ(PrintDocumentName("C:\\docs\\c.pdf"), "c.pdf");
  EXPECT_EQ(PrintDocumentName("plain.pdf"), "plain.pdf");
}

// A printer that keeps what it was given.
struct RecordingDevice final : PrintDevice {
  struct Record {
    std::string name;
    int sheets = 0;
    std::vector<std::pair<int, int>> pictures;
    std::vector<Placement> placements;
    bool ended = false;
  };
  // Shared with the fixture, because the device goes off into the job with the choice while the
  // test still has to read the record. It has no lock: the job's thread writes it, and tests read
  // it after WaitForJobs().
  std::shared_ptr<Record> record;
  int width, height;
  RecordingDevice(std::shared_ptr<Record> record, int width, int height)
      : record(std::move(record)), width(width), height(height) {}
  std::string outputFile() override { return {}; }
  bool begin(const std::string& documentName) override {
    record->name = documentName;
    return true;
  }
  int areaWidth() override { return width; }
  int areaHeight() override { return height; }
  bool startPage() override {
    ++record->sheets;
    return true;
  }
  // Keeps the picture's own size apart from the place and size it is drawn at, since the two
  // differ when a picture is scaled to the sheet. The pixels are dropped.
  void drawPicture(const std::uint8_t*, int w, int h, int x, int y, int dw, int dh) override {
    record->pictures.emplace_back(w, h);
    record->placements.push_back({x, y, dw, dh});
  }
  bool end() override {
    record->ended = true;
    return true;
  }
  void cancel() override {}
};

// Another device's work, with a step of the test's before each picture.
struct HeldDevice final : PrintDevice {
  std::unique_ptr<PrintDevice> inner;
  // Called on the job's thread, so a step that waits here holds the job in the middle of a page
  // while the test's thread goes on.
  std::function<void()> beforePicture;
  HeldDevice(std::unique_ptr<PrintDevice> inner, std::function<void()> beforePicture)
      : inner(std::move(inner)), beforePicture(std::move(beforePicture)) {}
  std::string outputFile() override { return inner->outputFile(); }
  bool begin(const std::string& documentName) override { return inner->begin(documentName); }
  int areaWidth() override { return inner->areaWidth(); }
  int areaHeight() override { return inner->areaHeight(); }
  bool startPage() override { return inner->startPage(); }
  void drawPicture(const std::uint8_t* bgra, int w, int h, int x, int y, int dw, int dh) override {
    beforePicture();
    inner->drawPicture(bgra, w, h, x, y, dw, dh);
  }
  bool end() override { return inner->end(); }
  void cancel() override { inner->cancel(); }
};

// Qt's printer, set to print into `path`, as the dialog's print to file does.
std::unique_ptr<PrintDevice> FilePrinter(const std::string& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  // Replaces the finer resolution that HighResolution mode brings, which leaves fewer dots to fill
  // on each sheet.
  printer->setResolution(150);
  return std::make_unique<QtPrintDevice>(std::move(printer));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // The iterator gives no fixed order, hence the sort below. It lists names that start with a dot
  // as well, so a hidden leftover would be noticed.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// The print dialog, answered at once with a choice made by the test.
struct FakePrinting final : Printing {
  std::function<std::optional<PrintChoice>(int pageCount)> choose;
  std::atomic<int> shown = 0;
  std::atomic<int> cancels = 0;
  std::vector<std::string> errors;
  void showPrintDialog(int pageCount, std::function<void(std::optional<PrintChoice>)> done) override {
    ++shown;
    // The answer is given before this method returns. Once the loop in untilTheDialogShows has
    // seen the count rise, the job already has its choice.
    done(choose(pageCount));
  }
  void cancelDialogs() override { ++cancels; }
  void showPrintError(const std::string& title, const std::string& text) override {
    errors.push_back(title + " " + text);
  }
};

class PrintServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test's body from running. One sample stands for the folder; the
    // others are taken to be there with it.
    if (!std::filesystem::exists(SamplePdf("pdflatex-4-pages.pdf"))) GTEST_SKIP() << "no sample PDFs";
  }
  // Runs the main thread until the job has asked the user, then lets it
  // print, and shows what it had to tell.
  void printThroughTheDialog(const std::string& url, const std::string& password = "") {
    untilTheDialogShows(url, password);
    // The job needs the main thread for its dialog and this call holds that thread, so the dialog
    // has to be answered before it.
    jobs.WaitForJobs();
    host.runPosted();
  }
  void untilTheDialogShows(const std::string& url, const std::string& password = "") {
    jobs.StartPrintJob(url, password);
    // This ends only if a dialog shows, so the document must be one that opens. The count must
    // also be 0 on entry: a test that prints more than once resets it, or the loop would be
    // skipped and the new dialog left unanswered.
    while (printing.shown == 0) {
      host.runPosted();
      std::this_thread::yield();
    }
  }
  // Each call makes a new device on whatever record the fixture holds at that moment, so a test
  // that wants a fresh record replaces it before the dialog is answered.
  PrintChoice recordingChoice(int width, int height) {
    PrintChoice choice;
    choice.device = std::make_unique<RecordingDevice>(record, width, height);
    return choice;
  }

  WindowTestHost host;
  ZelkPdfRasterizer rasterizer;
  FakePrinting printing;
  // Built from the three members above, so it must be declared after them; it is then also
  // destroyed before them.
  PrintJobs jobs{{rasterizer, printing, host.mainThread}};
  std::shared_ptr<RecordingDevice::Record> record = std::make_shared<RecordingDevice::Record>();
};

TEST_F(PrintServiceTest, PrintsTheChosenPagesAndCopiesFitted) {
  printing.choose = [&](int pageCount) {
    EXPECT_EQ(pageCount, 4);
    PrintChoice choice = recordingChoice(2400, 3300);
    choice.pageRange = true;
    choice.firstPage = 3;
    choice.lastPage = 9;
    choice.copies = 2;
    choice.collate = true;
    return std::optional(std::move(choice));
  };
  printThroughTheDialog(SamplePdf("pdflatex-4-pages.pdf"));
  EXPECT_EQ(record->name, "pdflatex-4-pages.pdf");
  // Pages 3 to 9 of 4 leave pages 3 and 4, and two copies of them make 4 sheets with one picture
  // each.
  EXPECT_EQ(record->sheets, 4);
  ASSERT_EQ(record->pictures.size(), 4u);
  EXPECT_TRUE(record->ended);
  // Portrait pages on a portrait sheet: the engine's largest picture, placed
  // as the planned one, which fills the sheet's width or height.
  const auto [width, height] = record->pictures[0];
  EXPECT_EQ(std::max(width, height), kMaxRasterSide);
  const Placement& placed = record->placements[0];
  EXPECT_TRUE(placed.width == 2400 || placed.height == 3300);
  EXPECT_EQ(placed.x, (2400 - placed.width) / 2);
  EXPECT_EQ(placed.y, (3300 - placed.height) / 2);
}

TEST_F(PrintServiceTest, FilesThatDoNotOpenAndCancelledDialogsPrintNothing) {
  printing.choose = [&](int) { return std::optional<PrintChoice>(); };
  printThroughTheDialog(SamplePdf("pdflatex-4-pages.pdf"));
  for (const auto& [url, password] : {std::pair(SamplePdf("libreoffice-writer-password.pdf"), "wrong"),
                                      std::pair(std::string("/no/such/file.pdf"), "")}) {
    // These documents fail before any dialog, so the helper above would wait for one without end;
    // the job is started and waited for directly.
    jobs.StartPrintJob(url, password);
    jobs.WaitForJobs();
  }
  host.runPosted();
  EXPECT_EQ(printing.shown, 1);
  EXPECT_EQ(record->sheets, 0);
  // The user hears of the files that did not open, not of the cancelled dialog.
  ASSERT_EQ(printing.errors.size(), 2u);
  // Waiting for each job before starting the next keeps the errors in the order of the list, so
  // the second is that of the missing file.
  EXPECT_EQ(printing.errors[1], "The document \"file.pdf\" could not be printed. The file could not be opened.");
}

// Into a PDF file through Qt's printer, as a print-to-file printer would.
TEST_F(PrintServiceTest, AProtectedDocumentPrintsAllItsPagesWithItsPassword) {
  TestApplication<> application;
  TemporaryFolder folder;
  const std::string output = folder / "printed.pdf";
  printing.choose = [&](int) {
    PrintChoice choice;
    choice.device = FilePrinter(output);
    choice.copies = 2;
    return std::optional(std::move(choice));
  };
  const std::string locked = SamplePdf("libreoffice-writer-password.pdf");
  printThroughTheDialog(locked, "openpassword");
  auto source = rasterizer.open(locked, "openpassword");
  auto printed = rasterizer.open(output, "");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(printed, nullptr);
  // Copies are written out as pages of their own, so two copies double the page count.
  EXPECT_EQ(printed->pageCount(), 2 * source->pageCount());
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"printed.pdf"}) << "nothing written beside it";
  EXPECT_TRUE(printing.errors.empty());
}

// The partial file is named after the target, cut to fit a folder's names:
// a cut inside a character would make the printer, which opens the name as
// text, write into another file, and the empty partial file replace this one.
TEST_F(PrintServiceTest, AFileWithALongNameOfWideCharactersIsPrintedInto) {
  TestApplication<> application;
  TemporaryFolder folder;
  std::string longName;
  // With ".pdf" the name takes 214 bytes, within the 255 that Linux file systems commonly allow,
  // but a partial name made longer than that has to be cut. As each character takes three bytes, a
  // cut at a byte count can fall inside one.
  for (int i = 0; i < 70; ++i) longName += "\xE6\x96\x87";  // 文, 210 bytes
  const std::string output = folder / (longName + ".pdf");
  // The target exists beforehand, so the print has to replace its contents.
  std::ofstream(output) << "old";
  printing.choose = [&](int) {
    PrintChoice choice;
    choice.device = FilePrinter(output);
    return std::optional(std::move(choice));
  };
  const std::string document = SamplePdf("pdflatex-4-pages.pdf");
  printThroughTheDialog(document);
  auto printed = rasterizer.open(output, "");
  // A size of 0 bytes in the message points to the empty partial file having taken the target's
  // place.
  ASSERT_NE(printed, nullptr) << "not a PDF: " << FileBytes(output).size() << " bytes";
  EXPECT_EQ(printed->pageCount(), 4);
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{longName + ".pdf"})
      << "nothing written beside it";
  EXPECT_TRUE(printing.errors.empty());
}

// The pages are read from the document as the output is written: printed
// into its own file, however spelt, the document would turn into blank pages.
TEST_F(PrintServiceTest, ADocumentIsNotPrintedIntoItsOwnFileNorIntoAFolderThatIsNotThere) {
  TestApplication<> application;
  TemporaryFolder folder;
  const std::filesystem::path docs = folder.path() / "docs";
  std::filesystem::create_directory(docs);
  const std::filesystem::path document = docs / "self.pdf";
  std::filesystem::copy_file(SamplePdf("pdflatex-4-pages.pdf"), document);
  // The document can now also be reached through a linked folder and, with the next line, through
  // a linked file. Comparing the paths as text would miss both.
  std::filesystem::create_directory_symlink(docs, folder.path() / "linked");
  std::filesystem::create_symlink(document, docs / "alias.pdf");
  const std::string bytes = FileBytes(document);
  const std::string ownFile = "The document \"self.pdf\" cannot be printed into its own file.";
  const std::string notPrinted = "The document \"self.pdf\" could not be printed.";
  // An output path and the start of the error it must give. The first five lead to the document
  // itself, directly, through a link or by a detour; the last lies in a folder that does not
  // exist.
  const struct Case {
    std::string output;
    std::string error;
  } cases[] = {
      {document.string(), ownFile},
      {(folder.path() / "linked" / "self.pdf").string(), ownFile},
      {(docs / "." / "self.pdf").string(), ownFile},
      {(folder.path() / "linked" / ".." / "docs" / "self.pdf").string(), ownFile},
      {(docs / "alias.pdf").string(), ownFile},
      {(folder.path() / "gone" / "out.pdf").string(), notPrinted},
  };
  for (const Case& c : cases) {
    printing.shown = 0;
    printing.errors.clear();
    printing.choose = [&](int) {
      PrintChoice choice;
      choice.device = FilePrinter(c.output);
      return std::optional(std::move(choice));
    };
    printThroughTheDialog(document.string());
    EXPECT_TRUE(FileBytes(document) == bytes) << c.output << ": the document changed";
    EXPECT_EQ(FolderNames(docs), (std::vector<std::string>{"alias.pdf", "self.pdf"})) << c.output;
    ASSERT_EQ(printing.errors.size(), 1u) << c.output;
    // Only the start is compared, as the message may go on with a reason.
    EXPECT_TRUE(printing.errors[0].starts_with(c.error)) << printing.errors[0];
  }
}

// Closing the program while a long document prints: the job stops at its
// next page instead of keeping the process for all the others, and the file
// it printed into keeps what it held.
TEST_F(PrintServiceTest, CancellingStopsAPrintAtItsNextPageAndLeavesTheFileAsItWas) {
  TestApplication<> application;
  TemporaryFolder folder;
  const std::string output = folder / "out.pdf";
  std::ofstream(output) << "kept";
  // Atomic because the job's thread counts while the test's thread polls.
  std::atomic<int> pictures = 0;
  printing.choose = [&](int) {
    PrintChoice choice;
    // The first page waits until the program cancels; the dialogs are
    // cancelled after the jobs are told to stop.
    choice.device = std::make_unique<HeldDevice>(FilePrinter(output), [&] {
      // Counted before the wait, so the test cancels only when the job is known to be inside its
      // first picture. A second page drawn after the cancelling would raise the count to 2.
      ++pictures;
      while (printing.cancels == 0) std::this_thread::yield();
    });
    return std::optional(std::move(choice));
  };
  untilTheDialogShows(SamplePdf("pdflatex-4-pages.pdf"));
  while (pictures == 0) std::this_thread::yield();
  jobs.CancelJobs();
  host.runPosted();
  EXPECT_EQ(pictures, 1);
  EXPECT_TRUE(FileBytes(output) == "kept") << "the file printed into changed";
  EXPECT_EQ(FolderNames(folder.path()), std::vector<std::string>{"out.pdf"});
  EXPECT_TRUE(printing.errors.empty());
}

// A PDF of three pages, each of its own shape.
std::string WritePagesOfThreeShapes(const std::string& path) {
  // An object's number is its place in this list plus one: the catalog is 1, the page tree 2 and
  // the pages 3 to 5, as the references between them expect. A new object belongs at the end, or
  // the references must change with it.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 400] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it is the byte at which the object starts, as the
    // cross-reference table requires.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj " + objects[i] + " endobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count is 6: the five objects and the free entry numbered 0 that opens the table.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    // A table entry is exactly 20 bytes long, counting the space and the line break at its end;
    // the last byte here is for the terminator.
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer << /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << pdf;
  return path;
}

TEST_F(PrintServiceTest, AReversedJobPrintsTheLastPageFirst) {
  TemporaryFolder folder;
  const std::string shapes = WritePagesOfThreeShapes(folder / "shapes.pdf");
  // Indexed by the reverse flag: the forward run goes into 0, the reversed one into 1.
  std::vector<std::pair<int, int>> printed[2];
  for (const bool reverse : {false, true}) {
    // A new record for each run; with the old one the second run's pictures would be added to the
    // first's.
    record = std::make_shared<RecordingDevice::Record>();
    printing.shown = 0;
    printing.choose = [&](int) {
      PrintChoice choice = recordingChoice(3000, 3000);
      choice.reverse = reverse;
      return std::optional(std::move(choice));
    };
    printThroughTheDialog(shapes);
    printed[reverse] = record->pictures;
  }
  // The pages' shapes tell them apart in the pictures printed.
  ASSERT_EQ(printed[false].size(), 3u);
  // Three pictures read the same backwards when the first and last are alike, so without this the
  // next check could pass with nothing reversed.
  EXPECT_NE(printed[false].front(), printed[false].back());
  EXPECT_EQ(printed[true], std::vector(printed[false].rbegin(), printed[false].rend()));
}

TEST_F(PrintServiceTest, ThePrintRequestIsAnsweredAtOnce) {
  AddPrintService(host.context.services, jobs);
  WindowManager manager{host.context};
  manager.RestoreWindows({});
  printing.choose = [&](int) { return std::optional(recordingChoice(100, 100)); };
  // The reply is an empty object that tells nothing of the job's outcome; the dialog and the
  // printed sheet are waited for below.
  EXPECT_EQ(host.request({{"_name", "/Print"}, {"url", SamplePdf("minimal-document.pdf")}}), json::object());
  while (printing.shown == 0) {
    host.runPosted();
    std::this_thread::yield();
  }
  jobs.WaitForJobs();
  EXPECT_EQ(record->sheets, 1);
}

}  // namespace
}  // namespace gui
