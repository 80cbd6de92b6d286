/*
 * Tests pictures of PDF pages made through the "/Thumb.Load" message and through the ZELK_Raster
 * functions. The fixture opens a document on a connection, fills in a default request that a test
 * overrides field by field, and returns the JSON reply; the tests then read the PNG at the output
 * path. Expected sizes come from fitting the page, after /Rotate, into the asked box. One test
 * draws the same page both ways and compares the pixels.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine_harness.h"
#include "test_pdfs.h"

namespace zelk::testing {
namespace {

class Thumbnail : public ::testing::Test {
 protected:
  void open(const std::filesystem::path& file, const std::string& password = "") {
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no sample PDFs";
    ASSERT_TRUE(connection.openDocument(file, password));
    ASSERT_EQ(connection.waitForLoad().value("_name", ""), "documentDimensions");
  }

  // update() replaces the defaults with the given fields, so a test names only what it changes. An
  // empty url asks for the open document.
  Json thumb(Json fields) {
    Json message = {{"_name", "/Thumb.Load"}, {"url", ""},     {"password", ""},   {"pageIndex", 0},
                    {"width", 200},          {"height", 258}, {"isDark", false}, {"darkExclusionValue", 0.16}};
    message.update(fields);
    return connection.waitForReply(connection.post(message));
  }

  HostConnection connection;
  TempFolder folder;
};

TEST_F(Thumbnail, WritesThePageAtTheAskedSizeLightOrDark) {
  open(kSamples / "annotated_pdf.pdf");
  for (const bool dark : {false, true}) {
    const auto output = folder / (dark ? "dark.png" : "light.png");
    const Json answer = thumb({{"isDark", dark}, {"output", output.string()}});
    EXPECT_EQ(answer["_success"], true) << answer;
    EXPECT_GE(answer["seconds"].get<double>(), 0);
    const Png png = readPng(output);
    // The A4 page in the 200 x 258 box.
    ASSERT_EQ(png.width, 182);
    // The height is the tighter fit: 595 × 258 / 842 = 182.3 gives the width of 182.
    ASSERT_EQ(png.height, 258);
    // The page's top-left corner is white paper.
    const uint8_t paper = dark ? 40 : 255;
    // The dark paper is the exclusion value times 255 without the fraction: 0.16 × 255 = 40.8
    // gives 40, and 0.5 further down gives 127.
    EXPECT_EQ(png.rgb[0], paper);
    EXPECT_EQ(png.rgb[1], paper);
    EXPECT_EQ(png.rgb[2], paper);
  }
  // Another exclusion value, into an existing file.
  const auto output = folder / "dark.png";
  EXPECT_EQ(thumb({{"isDark", true}, {"darkExclusionValue", 0.5}, {"output", output.string()}})["_success"], true);
  EXPECT_EQ(readPng(output).rgb[0], 127);
  // Only the pictures are left: no temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""), {}), 2);
}

TEST_F(Thumbnail, APageOfAnotherShapeThanTheBoxKeepsItsProportions) {
  const auto file = folder / "shapes.pdf";
  writeTestPdf(file, {{.width = 842, .height = 595, .content = ""},
                      {.width = 595, .height = 842, .rotate = 90, .content = ""},
                      {.width = 612, .height = 792, .content = ""}});
  const auto output = folder / "t.png";
  // The landscape page in 200 x 258 is limited by its width: 595 × 200 / 842 = 141.3, so 141 high.
  // The turned page counts as 842 x 595 and gives the same. The Letter page in 258 x 200 is
  // limited by its height: 612 × 200 / 792 = 154.5, so 155 wide.
  const struct {
    std::string url;
    int page, width, height;
    int pictureWidth, pictureHeight;
  } cases[] = {
      // The open document's pages (a landscape page, a portrait page turned a
      // quarter, a Letter page), then the first page of the file by its url.
      {"", 0, 200, 258, 200, 141}, {"", 0, 258, 200, 258, 182}, {"", 1, 200, 258, 200, 141},
      {"", 2, 200, 258, 200, 258}, {"", 2, 258, 200, 155, 200}, {file.string(), 0, 200, 258, 200, 141},
  };
  open(file);
  for (const auto& c : cases) {
    const Json answer = thumb({{"url", c.url},
                               {"pageIndex", c.page},
                               {"width", c.width},
                               {"height", c.height},
                               {"output", output.string()}});
    // The cases share one output file, so going on after a failed request would measure the
    // previous case's picture.
    ASSERT_EQ(answer["_success"], true) << answer;
    const Png png = readPng(output);
    EXPECT_EQ(std::pair(png.width, png.height), std::pair(c.pictureWidth, c.pictureHeight))
        << c.url << " page " << c.page << " in " << c.width << " x " << c.height;
  }
}

TEST_F(Thumbnail, FailsWithoutLeavingAFile) {
  open(kSamples / "annotated_pdf.pdf");
  const auto output = folder / "t.png";
  // Each case spoils one field of a request. Page index 1 relies on the sample having a single
  // page. 1e300 fits no integer type, and C++ leaves converting such a value undefined, so it has
  // to be refused before any cast.
  const Json cases[] = {
      {{"width", 0}},
      {{"width", 2049}},
      {{"height", 0}},
      {{"height", 12.5}},
      {{"pageIndex", -1}},
      {{"pageIndex", 1}},
      {{"width", 1e300}},
      {{"pageIndex", 1e300}},
      {{"pageIndex", -1e300}},
      {{"output", (folder / "missing" / "t.png").string()}},
      {{"output", ""}},
      {{"url", (folder / "none.pdf").string()}},
  };
  for (const Json& fields : cases) {
    Json all = {{"output", output.string()}};
    all.update(fields);
    const Json answer = thumb(all);
    EXPECT_EQ(answer["_success"], false) << fields;
    EXPECT_TRUE(answer["_errorCode"].is_number_integer()) << fields;
  }
  // An empty folder also shows that the "missing" directory was not created.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / ""), {}), 0);
}

TEST_F(Thumbnail, RasterEntryNeedsThePasswordAndDrawsWhatThumbnailsShowOnAnyThread) {
  const auto file = kSamples / "libreoffice-writer-password.pdf";
  open(kSamples / "minimal-document.pdf");
  int code = 0;
  // A missing and a wrong password share code 4; a file that does not exist gives 2.
  EXPECT_EQ(ZELK_RasterOpen(file.c_str(), nullptr, &code), nullptr);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ZELK_RasterOpen(file.c_str(), "wrong", &code), nullptr);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ZELK_RasterOpen((folder / "none.pdf").c_str(), "", &code), nullptr);
  EXPECT_EQ(code, 2);

  // The other file through "/Thumb.Load", with its password.
  const auto output = folder / "other.png";
  EXPECT_EQ(thumb({{"url", file.string()}, {"password", "wrong"}, {"output", output.string()}})["_errorCode"], 4);
  const Json answer = thumb({{"url", file.string()}, {"password", "openpassword"}, {"isDark", true},
                             {"width", 120}, {"height", 150}, {"output", output.string()}});
  ASSERT_EQ(answer["_success"], true) << answer;
  const Png png = readPng(output);
  // The A4 page in the 120 x 150 box; the raster entry draws the size it is given.
  ASSERT_EQ(std::pair(png.width, png.height), std::pair(106, 150));

  std::vector<uint8_t> pictures[2];
  // Each thread opens and closes its own handle and fills its own vector. A failure leaves rows
  // empty, which the main thread reports after the joins.
  auto draw = [&](std::vector<uint8_t>& rows) {
    ZELKRaster* raster = ZELK_RasterOpen(file.c_str(), "openpassword", nullptr);
    if (!raster) return;
    double width = 0, height = 0;
    if (ZELK_RasterPageCount(raster) > 0 && ZELK_RasterPageSize(raster, 0, &width, &height) == 0 && width > 0) {
      const int32_t stride = 106 * 4 + 16;  // rows with room after them
      rows.assign(static_cast<size_t>(stride) * 150, 0);
      // The dark level 40 corresponds to the request's default exclusion value of 0.16, as the
      // pixel comparison needs.
      if (ZELK_RasterRenderPage(raster, 0, 106, 150, 40, rows.data(), stride) != 0) rows.clear();
    }
    ZELK_RasterClose(raster);
  };
  std::thread first(draw, std::ref(pictures[0])), second(draw, std::ref(pictures[1]));
  first.join();
  second.join();
  for (const auto& rows : pictures) {
    ASSERT_FALSE(rows.empty());
    int differing = 0;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 106; ++x) {
        // Rows are 424 + 16 = 440 bytes apart here but tightly packed in the PNG data: the pixel
        // at x = 2, y = 1 starts at 440 + 8 = 448 here and at (106 + 2) × 3 = 324 there.
        const uint8_t* bgra = rows.data() + y * (106 * 4 + 16) + x * 4;
        const uint8_t* rgb = png.rgb.data() + (y * 106 + x) * 3;
        // Blue and red swap places between the two layouts. A pixel counts once, however many of
        // its channels differ.
        differing += bgra[0] != rgb[2] || bgra[1] != rgb[1] || bgra[2] != rgb[0] || bgra[3] != 255;
      }
    }
    EXPECT_EQ(differing, 0);
  }

  ZELKRaster* raster = ZELK_RasterOpen(file.c_str(), "openpassword", nullptr);
  ASSERT_NE(raster, nullptr);
  std::vector<uint8_t> rows(100 * 4 * 100);
  const int pages = ZELK_RasterPageCount(raster);
  // Each case is aimed at one argument: a page past the end, a negative page, width 0, width 2049,
  // dark level 256, and a stride of 399 where 100 pixels need 400.
  struct Case {
    int page, width, height, dark, stride;
  } refused[] = {{pages, 100, 100, -1, 400}, {-1, 100, 100, -1, 400}, {0, 0, 100, -1, 400},
                 {0, 2049, 1, -1, 2049 * 4}, {0, 100, 100, 256, 400}, {0, 100, 100, -1, 399}};
  for (const Case& c : refused) {
    std::vector<uint8_t> room(static_cast<size_t>(c.stride) * std::max(c.height, 1));
    EXPECT_EQ(ZELK_RasterRenderPage(raster, c.page, c.width, c.height, c.dark, room.data(), c.stride), -1) << c.page;
  }
  double w = 0, h = 0;
  EXPECT_EQ(ZELK_RasterPageSize(raster, pages, &w, &h), -1);
  ZELK_RasterClose(raster);

  // Sizes are after /Rotate.
  const auto turned = folder / "turned.pdf";
  // The 200 x 100 page turned a quarter must report 100 x 200, while the unturned one keeps its
  // sides.
  writeTestPdf(turned, {{.width = 200, .height = 100, .rotate = 90, .content = ""}, {.width = 300, .height = 150, .content = ""}});
  raster = ZELK_RasterOpen(turned.c_str(), "", nullptr);
  ASSERT_NE(raster, nullptr);
  EXPECT_EQ(ZELK_RasterPageCount(raster), 2);
  ASSERT_EQ(ZELK_RasterPageSize(raster, 0, &w, &h), 0);
  EXPECT_EQ(std::pair(w, h), std::pair(100.0, 200.0));
  ASSERT_EQ(ZELK_RasterPageSize(raster, 1, &w, &h), 0);
  EXPECT_EQ(std::pair(w, h), std::pair(300.0, 150.0));
  ZELK_RasterClose(raster);
}

}  // namespace
}  // namespace zelk::testing
