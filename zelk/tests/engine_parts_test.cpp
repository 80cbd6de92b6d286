#include <gtest/gtest.h>

#include "input_event.h"
#include "jpeg_encoding.h"
#include "theme.h"
#include "tile_cache.h"
#include "wire.h"

namespace zelk {
namespace {

std::shared_ptr<const Tile> tileOfBytes(size_t bytes) {
  auto tile = std::make_shared<Tile>();
  tile->pixels.resize(bytes);
  return tile;
}

TEST(TileCache, StaysWithinItsByteBudgetDroppingTheLeastRecentlyUsed) {
  TileCache cache(300);
  const TileKey a{1, 2.0, 0, 0, false}, b{1, 2.0, 1, 0, false}, c{2, 2.0, 0, 0, false}, dark{1, 2.0, 0, 0, true};
  cache.insert(a, tileOfBytes(100));
  cache.insert(b, tileOfBytes(100));
  cache.insert(dark, tileOfBytes(100));
  EXPECT_TRUE(cache.find(a));  // a is now the most recent
  cache.insert(c, tileOfBytes(100));
  EXPECT_EQ(cache.bytes(), 300u);
  EXPECT_TRUE(cache.find(a));
  EXPECT_FALSE(cache.find(b));
  EXPECT_TRUE(cache.find(c));
  EXPECT_TRUE(cache.find(dark));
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
  cache.dropPage(1);
  EXPECT_EQ(cache.bytes(), 100u);
  EXPECT_FALSE(cache.find(page1));
  EXPECT_FALSE(cache.find(page1Zoomed));
  EXPECT_FALSE(cache.find(page1Dark));
  EXPECT_TRUE(cache.find(page2));
  cache.insert(page1, tileOfBytes(100));  // the page renders afresh
  EXPECT_TRUE(cache.find(page1));
}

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
    ASSERT_TRUE(event);
    EXPECT_EQ(event->shift(), c.shift);
    EXPECT_EQ(event->control(), c.control);
    EXPECT_EQ(event->alt(), c.alt);
    EXPECT_EQ(event->meta(), c.meta);
  }
  EXPECT_FALSE(InputEvent::parse({{"inputClass", 3}}));
}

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
  for (const char* bad : {"", "e0e0e0", "ffe0e0e0e", "ffe0e0eg", "+fe0e0e0"}) EXPECT_FALSE(parseArgbText(bad)) << bad;
  EXPECT_EQ(darkChannel(255), 40);
  EXPECT_EQ(darkChannel(0), 255);
  EXPECT_EQ(darkChannel(128), 40 + 127 * 215 / 255);
}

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
