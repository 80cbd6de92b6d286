#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <vector>

#include <jpeglib.h>

#include "engine_harness.h"
#include "mupdf_context.h"
#include "second_reader.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

// A grey picture of `width` x `height` pixels.
void writePng(const std::filesystem::path& file, int width, int height) {
  fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  fz_pixmap* pixmap = fz_new_pixmap(ctx, fz_device_rgb(ctx), width, height, nullptr, 0);
  fz_clear_pixmap_with_value(ctx, pixmap, 0x80);
  fz_save_pixmap_as_png(ctx, pixmap, file.c_str());
  fz_drop_pixmap(ctx, pixmap);
  fz_drop_context(ctx);
}

void writeJpeg(const std::filesystem::path& file, int width, int height) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width), 200);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(out);
}

// A little-endian TIFF file of grey pictures of the given pixel sizes, one
// uncompressed image file directory each, as a scanner writes a document;
// a looping one has its last directory lead back to its first.
void writeTiff(const std::filesystem::path& file, const std::vector<std::pair<int, int>>& sizes,
               bool loop = false) {
  std::string bytes = std::string("II*\0", 4) + std::string(4, '\0');
  const auto put = [&](size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  };
  size_t nextLink = 4;  // where the offset of the next directory goes
  uint32_t firstDirectory = 0;
  for (const auto& [width, height] : sizes) {
    const size_t pixels = bytes.size();
    bytes += std::string(static_cast<size_t>(width * height), '\x80');
    if (bytes.size() % 2) bytes += '\0';
    const size_t directory = bytes.size();
    put(nextLink, static_cast<uint32_t>(directory), 4);
    if (!firstDirectory) firstDirectory = static_cast<uint32_t>(directory);
    const std::vector<std::pair<uint16_t, uint32_t>> entries = {{256, uint32_t(width)},
                                                                {257, uint32_t(height)},
                                                                {258, 8},
                                                                {259, 1},
                                                                {262, 1},
                                                                {273, uint32_t(pixels)},
                                                                {277, 1},
                                                                {278, uint32_t(height)},
                                                                {279, uint32_t(width * height)}};
    bytes += std::string(2 + entries.size() * 12 + 4, '\0');
    put(directory, static_cast<uint32_t>(entries.size()), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t at = directory + 2 + i * 12;
      put(at, entries[i].first, 2);
      put(at + 2, 4, 2);  // LONG
      put(at + 4, 1, 4);
      put(at + 8, entries[i].second, 4);
    }
    nextLink = directory + 2 + entries.size() * 12;
  }
  if (loop) put(nextLink, firstDirectory, 4);
  std::ofstream(file, std::ios::binary) << bytes;
}

// Page sizes in points from "documentDimensions".
std::vector<std::pair<double, double>> sizesOf(const Json& dimensions) {
  std::vector<std::pair<double, double>> sizes;
  for (const Json& slot : dimensions["pageDimensions"]) {
    sizes.emplace_back((slot["width"].get<double>() - 10) * 0.75, (slot["height"].get<double>() - 10) * 0.75);
  }
  return sizes;
}

class NewDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ZELK_SetTesting(1);
    writePng(folder_ / "small.png", 100, 50);
    writeJpeg(folder_ / "wide.jpg", 2000, 500);
    std::ofstream(folder_ / "text.bin") << "plain words\nin a file of no known kind";
    std::ofstream(folder_ / "binary.bin", std::ios::binary) << std::string("\x01\x02\0\x03zzz", 7);
    std::filesystem::copy_file(folder_ / "small.png", folder_ / "picture.bin");
  }

  Json item(const std::string& format, const std::string& name) {
    return {{"format", format}, {"url", (folder_ / name).string()}};
  }

  // The processor's "/NewDocument" reply for the input written to `output`.
  Json writeNewDocument(const Json& input, const std::filesystem::path& output) {
    HostConnection processor;
    if (!processor.open(1, "{}")) return Json::object();
    const Json reply = processor.waitForReply(
        processor.post({{"_name", "/NewDocument"}, {"input", input}, {"output", output.string()}}));
    processor.waitForReply(processor.post({{"_name", "/Close"}}));
    processor.close();
    runUntil([&] { return processor.closedCalls() > 0; });
    return reply;
  }

  TempFolder folder_;
};

TEST_F(NewDocument, InputItemsBecomePagesInTheirOrder) {
  std::string longText;
  for (int i = 0; i < 200; ++i) longText += "Line " + std::to_string(i) + " of a text long enough to wrap at word boundaries once or twice, ö€.\n";
  const auto minimal = kSamples / "minimal-document.pdf";
  struct Case {
    std::string name;
    Json items;
    size_t pages;  // 0: the load fails with code 3
    std::vector<std::pair<double, double>> sizes;  // of the first pages
    bool dirty = true;
  };
  const std::vector<Case> cases = {
      {"empty list", Json::array(), 1, {{612, 792}}, false},
      {"PNG", {item("image/png", "small.png")}, 1, {{100, 50}}},
      {"wide JPEG", {item("image/jpeg", "wide.jpg")}, 1, {{792, 198}}},
      {"TIFF of three pictures",
       {item("image/*", "scan.tif"), item("image/png", "small.png")},
       4,
       {{60, 80}, {80, 60}, {30, 30}, {100, 50}}},
      {"TIFF whose pictures loop", {item("image/*", "loop.tif")}, 1, {{40, 20}}},
      {"TIFF with an unreadable picture", {item("image/*", "damaged.tif")}, 2, {{60, 80}, {30, 30}}},
      // 45 lines of 12 pt fit between the margins.
      {"long text", {{{"format", "text"}, {"data", longText}}}, 5, {{612, 792}, {612, 792}}},
      {"unknown items sniffed",
       {item("unknown", "picture.bin"), item("unknown", "text.bin"), item("unknown", "binary.bin")},
       2,
       {{100, 50}, {612, 792}}},
      {"an empty text file", {item("unknown", "empty.txt")}, 1, {{612, 792}}},
      {"skipped items and a PDF",
       {{{"format", "folivra.mac/private"}, {"data", "{}"}},
        item("image/png", "missing.png"),
        item("pdf", minimal.filename().string())},
       1,
       {}},
      {"a locked PDF with its password",
       {{{"format", "pdf"}, {"url", (folder_ / "locked.pdf").string()}, {"password", "openpassword"}}},
       1,
       {}},
      {"a locked PDF without its password", {item("pdf", "locked.pdf")}, 0, {}},
      {"nothing usable",
       {item("image/png", "missing.png"),
        item("unknown", "missing.txt"),
        item("unknown", "binary.bin"),
        {{"format", "text/html"}, {"data", "<p>"}}},
       0,
       {}},
  };
  std::filesystem::copy_file(minimal, folder_ / minimal.filename());
  std::ofstream(folder_ / "empty.txt").close();
  writeTiff(folder_ / "scan.tif", {{60, 80}, {80, 60}, {30, 30}});
  writeTiff(folder_ / "loop.tif", {{40, 20}, {20, 40}}, true);
  writeTiff(folder_ / "damaged.tif", {{60, 80}, {0, 0}, {30, 30}});
  std::filesystem::copy_file(kSamples / "libreoffice-writer-password.pdf", folder_ / "locked.pdf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostConnection connection;
    ASSERT_TRUE(connection.open(0, Json{{"newDocumentInput", c.items}}.dump()));
    const Json loaded = connection.waitForLoad();
    if (c.pages == 0) {
      EXPECT_EQ(loaded["_name"], "/DidFinishLoading");
      EXPECT_EQ(loaded["_errorCode"], 3);
    } else {
      ASSERT_EQ(loaded["_name"], "documentDimensions");
      EXPECT_EQ(loaded["documentDirty"], c.dirty);
      const auto sizes = sizesOf(loaded);
      ASSERT_EQ(sizes.size(), c.pages);
      for (size_t i = 0; i < c.sizes.size(); ++i) {
        EXPECT_NEAR(sizes[i].first, c.sizes[i].first, 0.01) << i;
        EXPECT_NEAR(sizes[i].second, c.sizes[i].second, 0.01) << i;
      }
    }
    connection.waitForReply(connection.post({{"_name", "/Close"}}));
    connection.close();
    runUntil([&] { return connection.closedCalls() > 0; });
  }
}

TEST_F(NewDocument, TextIsWrittenSearchablyAndTheProcessorWritesTheFile) {
  HostConnection processor;
  ASSERT_TRUE(processor.open(1, "{}"));
  const auto output = folder_ / "new.pdf";
  const Json text = {{"format", "text"}, {"data", "Grüße from a new document"}};
  struct Case {
    Json input;
    bool success;
  };
  for (const Case& c : {Case{Json::array(), false}, Case{{item("unknown", "binary.bin")}, false},
                        Case{{text, item("image/png", "small.png")}, true}}) {
    const Json reply = processor.waitForReply(processor.post({{"_name", "/NewDocument"}, {"input", c.input}, {"output", output.string()}}));
    EXPECT_EQ(reply["_success"], c.success) << reply;
    EXPECT_EQ(std::filesystem::exists(output), c.success);
  }
  const Json malformed = processor.waitForReply(processor.post({{"_name", "/NewDocument"}, {"input", {text}}}));
  EXPECT_EQ(malformed["_errorCode"], 6);
  // Nothing but the output is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / ""), {}), 6);

  HostConnection reader;
  ASSERT_TRUE(reader.openDocument(output));
  EXPECT_EQ(reader.waitForLoad()["pageDimensions"].size(), 2u);
  reader.send({{"_name", "/Find.Start"}, {"text", "Grüße from"}, {"caseSensitive", true}, {"contextLength", 10}});
  EXPECT_EQ(reader.waitForMessage("/Find.Result").value("index", -1), 0);
  for (auto* connection : {&reader, &processor}) {
    connection->waitForReply(connection->post({{"_name", "/Close"}}));
    connection->close();
    runUntil([&] { return connection->closedCalls() > 0; });
  }
}

// A text file chosen for a new document reads as the desktop writes it:
// UTF-8 (with or without a byte order mark), else Windows-1252; other
// readers find the same words.
TEST_F(NewDocument, TextFilesReadInTheirEncodingInEveryReader) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const std::string words = "Grüße – café €5";
  std::ofstream(folder_ / "utf8.txt", std::ios::binary) << words;
  std::ofstream(folder_ / "marked.txt", std::ios::binary) << "\xef\xbb\xbf" << words;
  std::ofstream(folder_ / "latin.txt", std::ios::binary) << "Gr\xfc\xdf"
                                                            "e \x96 caf\xe9 \x80"
                                                            "5\r\nsecond line";
  {
    // Longer than the engine reads of a text file (64 MiB), with a character
    // across that limit; control characters lay out as nothing, so the file
    // is one page and quick to lay out.
    constexpr size_t kReadLimit = 64 << 20;
    std::ofstream big(folder_ / "big.txt", std::ios::binary);
    const std::string start = words + "\n";
    big << start << std::string(kReadLimit - 1 - start.size(), '\x01') << "\xc3\xa9 and beyond";
  }
  // Lines ended as old Macs end them, and as Windows does.
  std::ofstream(folder_ / "returns.txt", std::ios::binary) << words << "\rsecond line\r\nthird line";
  const auto output = folder_ / "texts.pdf";
  const Json reply =
      writeNewDocument({item("unknown", "utf8.txt"), item("unknown", "latin.txt"), item("unknown", "big.txt"),
                        item("unknown", "marked.txt"), item("unknown", "returns.txt")},
                       output);
  ASSERT_EQ(reply["_success"], true) << reply;

  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(output.string()), 5);
  for (int page : {1, 2, 3, 4, 5}) {
    const std::string text = second_reader::popplerText(output.string(), page);
    EXPECT_TRUE(text.starts_with(words)) << "page " << page << ": " << text;
  }
  EXPECT_NE(second_reader::popplerText(output.string(), 2).find("second line"), std::string::npos);
  EXPECT_TRUE(
      second_reader::popplerText(output.string(), 5).starts_with(words + "\nsecond line\nthird line\n"))
      << second_reader::popplerText(output.string(), 5);
}

// Right-to-left paragraphs of a text file read from the right margin, in
// their typed order, Arabic letters joined as every reader draws them;
// left-to-right text keeps its place at the left margin.
TEST_F(NewDocument, RightToLeftTextIsShapedFromTheRightInEveryReader) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  // Beh joins on both sides: five joined are far less ink than five alone,
  // each with its wide bowl.
  std::ofstream(folder_ / "arabic.txt", std::ios::binary) << "مرحبا بكم\nببببب\nب\nשלום abc\nGrüße\n";
  const auto output = folder_ / "arabic.pdf";
  const Json reply = writeNewDocument(Json::array({item("unknown", "arabic.txt")}), output);
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  const std::string text = second_reader::popplerText(output.string(), 1);
  for (const char* words : {"مرحبا بكم", "שלום", "abc", "Grüße"})
    EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;

  // Line k of the page, in points from its top (72 pt margins, 12 pt text
  // on a 14.4 pt pitch), and its left and right halves.
  const auto line = [](int k, double left, double right) {
    const double baseline = 84 + 14.4 * k;
    return std::array<double, 4>{left, baseline - 12, right, baseline + 4};
  };
  for (const second_reader::Picture& picture : {second_reader::popplerPicture(output.string(), 1, 300),
                                                second_reader::ghostscriptPicture(output.string(), 1, 300)}) {
    const auto inkIn = [&](const std::array<double, 4>& box) {
      return picture.inkIn(box[0], box[1], box[2], box[3]);
    };
    for (int k : {0, 1, 2, 3}) {
      EXPECT_GT(inkIn(line(k, 500, 540)), 0) << "line " << k;
      EXPECT_EQ(inkIn(line(k, 72, 300)), 0) << "line " << k;
    }
    EXPECT_GT(inkIn(line(4, 72, 100)), 0);
    EXPECT_EQ(inkIn(line(4, 300, 540)), 0);
    const int joined = inkIn(line(1, 72, 540)), alone = inkIn(line(2, 72, 540));
    ASSERT_GT(alone, 0);
    EXPECT_LT(joined, 3.75 * alone) << "five letters, " << joined << " pixels against " << alone
                                    << " for one";
  }
}

// Every page of a long text file, with right-to-left text, Cyrillic or
// neither, keeps its words and the gaps between them for readers that find
// words by their glyphs, and the fonts it needs are embedded once for the
// whole document rather than once a page.
TEST_F(NewDocument, LongTextKeepsItsWordsAndEmbedsItsFontsOnce) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const std::string latin = "dog made keeps from made over", cyrillic = "Съешь же ещё этих булок";
  // 45 lines a page: Arabic on pages 1 to 4, Cyrillic on 4 and 5, Latin
  // alone on 6.
  std::string text;
  for (int line = 0; line < 150; ++line) text += (line % 2 ? latin : "مرحبا بكم") + "\n";
  for (int line = 0; line < 45; ++line) text += cyrillic + "\n";
  for (int line = 0; line < 75; ++line) text += latin + "\n";
  std::ofstream(folder_ / "long.txt", std::ios::binary) << text;
  const auto output = folder_ / "long.pdf";
  const Json reply = writeNewDocument(Json::array({item("unknown", "long.txt")}), output);
  ASSERT_EQ(reply["_success"], true) << reply;
  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(output.string()), 6);
  for (int page = 1; page <= 6; ++page) {
    for (const std::string& read : {second_reader::popplerText(output.string(), page),
                                    second_reader::ghostscriptText(output.string(), page)}) {
      EXPECT_NE(read.find(latin), std::string::npos) << "page " << page << ": " << read;
      if (page == 4 || page == 5)
        EXPECT_NE(read.find(cyrillic), std::string::npos) << "page " << page << ": " << read;
    }
  }

  fz_context* ctx = threadContext();
  pdf_document* doc = pdf_open_document(ctx, output.c_str());
  std::set<int> programs;
  for (int page = 0; page < pdf_count_pages(ctx, doc); ++page) {
    pdf_obj* fonts = pdf_dict_getp(ctx, pdf_lookup_page_obj(ctx, doc, page), "Resources/Font");
    for (int i = 0; i < pdf_dict_len(ctx, fonts); ++i) {
      pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
      pdf_obj* descendant = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
      pdf_obj* descriptor = pdf_dict_get(ctx, descendant ? descendant : font, PDF_NAME(FontDescriptor));
      for (pdf_obj* key : {PDF_NAME(FontFile), PDF_NAME(FontFile2), PDF_NAME(FontFile3)})
        if (pdf_obj* program = pdf_dict_get(ctx, descriptor, key)) programs.insert(pdf_to_num(ctx, program));
    }
  }
  pdf_drop_document(ctx, doc);
  EXPECT_LE(programs.size(), 3u) << "embedded font programs";
}

// A picture becomes a page as picture viewers show it: a phone's photo
// upright as its orientation tag says, a CMYK JPEG in its own colours; the
// same in the program and in the other readers, whether or not the JPEG
// carries the marker that says its samples are stored inverted.
TEST_F(NewDocument, PicturesShowUprightAndInTheirOwnColoursInEveryReader) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  // Stored 80 x 40, red over blue, to be shown a quarter turned clockwise:
  // 40 wide and 80 high, the red on the right.
  writeOrientedJpeg(folder_ / "phone.jpg", 80, 40, 6);
  writeCmykJpeg(folder_ / "yellow.jpg", {0, 0, 255, 0}, true);
  writeCmykJpeg(folder_ / "plain-yellow.jpg", {0, 0, 255, 0}, false);
  const auto output = folder_ / "pictures.pdf";
  const Json reply = writeNewDocument(
      {item("image/jpeg", "phone.jpg"), item("image/*", "yellow.jpg"), item("unknown", "plain-yellow.jpg")},
      output);
  ASSERT_EQ(reply["_success"], true) << reply;

  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  const auto isRed = [](const std::vector<double>& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; };
  const auto isBlue = [](const std::vector<double>& c) { return c[0] < 60 && c[1] < 60 && c[2] > 200; };
  const auto isYellow = [](const std::vector<double>& c) {
    return c[0] > 200 && c[1] > 200 && c[2] >= 0 && c[2] < 80;
  };
  const auto text = [](const std::vector<double>& c) {
    return std::to_string(int(c[0])) + " " + std::to_string(int(c[1])) + " " + std::to_string(int(c[2]));
  };
  using Draw = second_reader::Picture (*)(const std::string&, int);
  const std::pair<const char*, Draw> readers[] = {
      {"MuPDF", [](const std::string& pdf, int page) { return muPdfPicture(pdf, page); }},
      {"poppler", [](const std::string& pdf, int page) { return second_reader::popplerPicture(pdf, page); }},
      {"Ghostscript",
       [](const std::string& pdf, int page) { return second_reader::ghostscriptPicture(pdf, page); }}};
  for (const auto& [reader, draw] : readers) {
    SCOPED_TRACE(reader);
    const second_reader::Picture photo = draw(output.string(), 1);
    EXPECT_EQ(photo.width, 40);
    EXPECT_EQ(photo.height, 80);
    const auto right = photo.meanInkIn(24, 10, 36, 70), left = photo.meanInkIn(4, 10, 16, 70);
    EXPECT_TRUE(isRed(right)) << text(right);
    EXPECT_TRUE(isBlue(left)) << text(left);
    for (int page : {2, 3}) {
      const auto yellow = draw(output.string(), page).meanInkIn(2, 2, 6, 6);
      EXPECT_TRUE(isYellow(yellow)) << "page " << page << ": " << text(yellow);
    }
  }
}

// A PDF item is a page the user copied: pasted, it keeps its note, its
// links and its form field, as when the file's pages are inserted.
TEST_F(NewDocument, PdfPagesKeepTheirAnnotationsLinksAndFields) {
  if (!second_reader::missingTools().empty()) GTEST_SKIP() << "missing " << second_reader::missingTools();
  const auto copied = folder_ / "copied.pdf";
  writeTestPdf(
      copied,
      {{.annots = {"<< /Type /Annot /Subtype /Text /Rect [300 700 320 720] /Contents (kept note) >>",
                   "<< /Type /Annot /Subtype /Link /NM (toTwo) /Rect [72 100 200 120] /Dest [5 0 R /Fit] >>",
                   "7 0 R"}},
       {}},
      {.catalogEntries = "/AcroForm << /Fields [7 0 R] >> ",
       .extraObjects = {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) "
                        "/Rect [72 500 300 520] /P 3 0 R >>"}});
  const auto output = folder_ / "pasted.pdf";
  const Json reply = writeNewDocument(Json::array({item("pdf", "copied.pdf")}), output);
  ASSERT_EQ(reply["_success"], true) << reply;

  EXPECT_EQ(second_reader::qpdfProblems(output.string()), "");
  ASSERT_EQ(second_reader::popplerPageCount(output.string()), 2);
  const std::vector<FormWidget> widgets = qpdfFormWidgets(output);
  ASSERT_EQ(widgets.size(), 1u);
  EXPECT_EQ(widgets[0].name, "name");
  EXPECT_EQ(widgets[0].value, "u:Alice");
  EXPECT_EQ(widgets[0].page, 1);
  EXPECT_EQ(qpdfLinkTargets(output), (std::map<std::string, std::string>{{"u:toTwo", "2 /Fit"}}));
  const std::string bytes =
      second_reader::run({"qpdf", "--qdf", "--object-streams=disable", output.string(), "-"}).out;
  EXPECT_NE(bytes.find("kept note"), std::string::npos);
}

}  // namespace
}  // namespace zelk::testing
