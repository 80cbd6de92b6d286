/*
 * Checks parts of the engine by calling them directly, without a connection or a PDF file: the
 * tile cache with the layout functions that feed it, image shrinking, input event parsing and the
 * wire format. Expected values are written out by hand or follow from a small formula.
 * Table-driven tests loop over their cases, and some name the failing one through SCOPED_TRACE or
 * a streamed value. The scrolling test is the one that joins several parts, repeating the steps of
 * a frame from layout to cached tiles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "input_event.h"
#include "jpeg_encoding.h"
#include "page_renderer.h"
#include "render_request.h"
#include "theme.h"
#include "tile_cache.h"
#include "wire.h"

namespace zelk {
namespace {

// The cache tests depend only on a tile's size, so the pixels stay zero and nothing else is set.
std::shared_ptr<const Tile> tileOfBytes(size_t bytes) {
  auto tile = std::make_shared<Tile>();
  tile->pixels.resize(bytes);
  return tile;
}

TEST(TileCache, StaysWithinItsByteBudgetDroppingTheLeastRecentlyUsed) {
  TileCache cache(300);
  // A key is page id, scale, column, row and dark flag. `dark` differs from `a` in the flag alone
  // and must still be a separate entry.
  const TileKey a{1, 2.0, 0, 0, false}, b{1, 2.0, 1, 0, false}, c{2, 2.0, 0, 0, false}, dark{1, 2.0, 0, 0, true};
  cache.insert(a, tileOfBytes(100));
  cache.insert(b, tileOfBytes(100));
  cache.insert(dark, tileOfBytes(100));
  EXPECT_TRUE(cache.find(a));  // a is now the most recent
  // The three tiles already fill the 300 bytes. The lookup of `a` left `b` as the oldest, so `b`
  // makes room for `c`.
  cache.insert(c, tileOfBytes(100));
  EXPECT_EQ(cache.bytes(), 300u);
  EXPECT_TRUE(cache.find(a));
  EXPECT_FALSE(cache.find(b));
  EXPECT_TRUE(cache.find(c));
  EXPECT_TRUE(cache.find(dark));
  // 300 - 100 + 50 = 250: the old tile's bytes must be taken off when its key is inserted again.
  cache.insert(a, tileOfBytes(50));  // replacing counts the new size only
  EXPECT_EQ(cache.bytes(), 250u);
  cache.clear();
  EXPECT_EQ(cache.bytes(), 0u);
  EXPECT_FALSE(cache.find(a));
}

TEST(TileCache, DroppingAPageKeepsEveryOtherPagesTiles) {
  TileCache cache(1000);
  const TileKey page1{1, 2.0, 0, 0, false}, page1Zoomed{1, 3.0, 0, 0, false}, page1Dark{1, 2.0, 0, 0, true},
      page2{2, 2.0, 0, 0, false};
  for (const TileKey& key : {page1, page1Zoomed, page1Dark, page2}) cache.insert(key, tileOfBytes(100));
  // Page 1 has tiles at two scales and in dark mode. All three must go, leaving page 2's 100 of
  // the 400 bytes.
  cache.dropPage(1);
  EXPECT_EQ(cache.bytes(), 100u);
  EXPECT_FALSE(cache.find(page1));
  EXPECT_FALSE(cache.find(page1Zoomed));
  EXPECT_FALSE(cache.find(page1Dark));
  EXPECT_TRUE(cache.find(page2));
  cache.insert(page1, tileOfBytes(100));  // the page renders afresh
  EXPECT_TRUE(cache.find(page1));
}

// Scrolls down three screens in steps, then jumps back up one, which must find all its tiles
// cached. At a third of a screen, a step is 720 / 3 = 240, nine steps reach 2160, and the jump
// goes to (9 - 3) * 240 = 1440.
TEST(TileCache, ScrollingBackOneScreenDrawsNothingAndKeepsAFewScreens) {
  constexpr int kPages = 40;
  const Layout layout = layOutPages(std::vector<Size>(kPages, Size{816, 1056}), false);  // letter paper
  std::vector<int64_t> ids(kPages);
  std::iota(ids.begin(), ids.end(), 1);
  constexpr int32_t kTile = PageRenderer::kTileSize;
  const struct {
    const char* what;
    int32_t width, height;
    double ratio, zoom;
    int stepsPerScreen;
  } cases[] = {
      {"a screen at a time", 1280, 720, 1, 1, 1},
      {"a third of a screen at a time", 1280, 720, 1, 1, 3},
      {"twice the pixels, zoomed in", 1920, 1080, 2, 1.5, 2},
      {"zoomed out: several pages a screen", 1600, 1000, 1, 0.2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TileCache cache;
    size_t mostShown = 0;
    // The frame at `y` as the render loop makes it: the tiles it lacks drawn.
    auto show = [&](double y) {
      const FrameGeometry g{static_cast<int32_t>(c.width * c.ratio), static_cast<int32_t>(c.height * c.ratio),
                            c.ratio, c.zoom, 0, y};
      // Collected before anything is cached, because followView needs the byte total of the whole
      // frame before its first insert.
      std::vector<std::pair<TileKey, size_t>> tiles;
      for (const VisiblePage& page : visiblePages(layout, ids, g)) {
        const PagePlacement placement = placePage(page.paper, g);
        const TileGrid grid = shownTiles(placement, g.pixelWidth, g.pixelHeight, kTile);
        for (int32_t row = grid.firstRow; row <= grid.lastRow; ++row) {
          for (int32_t column = grid.firstColumn; column <= grid.lastColumn; ++column) {
            tiles.emplace_back(TileKey{page.id, g.deviceScale(), column, row},
                               tileBytes({column, column, row, row}, placement, kTile));
          }
        }
      }
      size_t shown = 0;
      for (const auto& tile : tiles) shown += tile.second;
      mostShown = std::max(mostShown, shown);
      cache.followView(shown);
      int drawn = 0;  // the tiles the frame lacked
      for (const auto& [key, bytes] : tiles) {
        // A hit also marks the tile as recently used, so tiles still on screen outlive those
        // scrolled away.
        if (cache.find(key)) continue;
        cache.insert(key, tileOfBytes(bytes));
        ++drawn;
      }
      return drawn;
    };
    const double step = c.height / static_cast<double>(c.stepsPerScreen);
    const int steps = 3 * c.stepsPerScreen;
    for (int i = 0; i <= steps; ++i) show(i * step);
    EXPECT_EQ(show((steps - c.stepsPerScreen) * step), 0);
    // The bound follows the largest frame shown, not the number of frames, so memory does not grow
    // with the distance scrolled.
    EXPECT_LE(cache.bytes(), TileCache::kScreensKept * mostShown);
  }
}

// Going from four pixels to two averages pairs: (0 + 100) / 2 = 50 and (200 + 250) / 2 = 225.
// Components are averaged separately, an unchanged size returns the same samples, and a uniform
// image must stay at exactly 200 even where cells split pixels.
TEST(SampleShrinking, AveragesTheAreaEachNewPixelCoversAtExactSizes) {
  const struct {
    SampleGrid source;
    int width, height;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{4, 1, 1, {0, 100, 200, 250}}, 2, 1, {50, 225}},
      // A third of a pixel per cell edge: 0 + 90/2 over 1.5, 90/2 + 180 over 1.5.
      {{3, 1, 1, {0, 90, 180}}, 2, 1, {30, 150}},
      {{2, 2, 3, {10, 20, 30, 30, 40, 50, 50, 60, 70, 70, 80, 90}}, 1, 1, {40, 50, 60}},
      {{3, 2, 1, {7, 7, 7, 7, 7, 7}}, 3, 2, {7, 7, 7, 7, 7, 7}},
      {{5, 3, 1, std::vector<uint8_t>(15, 200)}, 2, 2, {200, 200, 200, 200}},
  };
  for (const auto& c : cases) {
    const SampleGrid result = shrinkByArea(c.source, c.width, c.height);
    EXPECT_EQ(result.width, c.width);
    EXPECT_EQ(result.height, c.height);
    EXPECT_EQ(result.components, c.source.components);
    EXPECT_EQ(result.samples, c.expected);
  }
}

// The bits are 1 shift, 2 control, 4 alt and 8 meta, so 3 means shift with control. A bit outside
// these, such as 16, sets none of them and does not make the event fail.
TEST(InputEvents, ModifiersAreABitSetThatSingleValuesAlsoFit) {
  const struct {
    int modifiers;
    bool shift, control, alt, meta;
  } cases[] = {
      {0, false, false, false, false}, {1, true, false, false, false},  {2, false, true, false, false},
      {4, false, false, true, false},  {8, false, false, false, true},  {3, true, true, false, false},
      {15, true, true, true, true},    {16, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.modifiers);
    const auto event = InputEvent::parse({{"inputClass", 2}, {"inputType", 7}, {"modifiers", c.modifiers}});
    // Stops the test here on a failed parse, since the lines below dereference the result.
    ASSERT_TRUE(event);
    EXPECT_EQ(event->shift(), c.shift);
    EXPECT_EQ(event->control(), c.control);
    EXPECT_EQ(event->alt(), c.alt);
    EXPECT_EQ(event->meta(), c.meta);
  }
  EXPECT_FALSE(InputEvent::parse({{"inputClass", 3}}));
}

// A plain path passes through, and a file URL loses its scheme and a localhost host. Escapes
// decode to raw bytes, so %C3%A4 becomes the two UTF-8 bytes of one letter; an incomplete or
// non-hex escape stays as written.
TEST(WireValues, FilePathsFromUrls) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/a/b.pdf", "/home/a/b.pdf"},
      {"file:///home/a/b%20c.pdf", "/home/a/b c.pdf"},
      {"file://localhost/x/%C3%A4.pdf", "/x/\xC3\xA4.pdf"},
      {"file:///bad%2", "/bad%2"},
      {"file:///bad%zz", "/bad%zz"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(pathFromUrl(url), path) << url;
}

TEST(WireValues, ArgbTextsAndDarkMapping) {
  EXPECT_EQ(parseArgbText("ffe0e0e0"), 0xffe0e0e0u);
  EXPECT_EQ(parseArgbText("FF424242"), 0xff424242u);
  // Exactly eight hex digits are accepted. The last entry has the right length but starts with a
  // sign, which a general number parser would let through.
  for (const char* bad : {"", "e0e0e0", "ffe0e0e0e", "ffe0e0eg", "+fe0e0e0"}) EXPECT_FALSE(parseArgbText(bad)) << bad;
  EXPECT_EQ(darkChannel(255), 40);
  EXPECT_EQ(darkChannel(0), 255);
  // Channels are inverted into the range 40 to 255: 255 - 128 = 127, and 127 * 215 / 255 is 107 in
  // integer division, giving 147.
  EXPECT_EQ(darkChannel(128), 40 + 127 * 215 / 255);
}

// Comparing the dumped text also fixes the key order: name, "_to" and outcome come first, then the
// data or the error. That is not alphabetical, so the Json type here must keep insertion order.
TEST(WireValues, RepliesAlwaysCarryTheirOutcome) {
  auto request = Message::parse(R"({"_name": "/X", "_id": 7})");
  ASSERT_TRUE(request);
  EXPECT_EQ(successReply(*request, {{"a", 1}}).dump(), R"({"_name":"RE:/X","_to":7,"_success":true,"a":1})");
  EXPECT_EQ(failureReply(*request, 6, "bad").dump(),
            R"({"_name":"RE:/X","_to":7,"_success":false,"_error":"bad","_errorCode":6})");
  EXPECT_FALSE(Message::parse(R"({"_name": 3})"));
  EXPECT_FALSE(Message::parse("[1]"));
  // Colours reach 4294967295 and must stay unsigned on the way out.
  EXPECT_EQ(encode(Json{{"c", 4294967295u}}), R"({"c":4294967295})");
}

}  // namespace
}  // namespace zelk
