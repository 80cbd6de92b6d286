#include "ui/painting/shadow_image_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/painting/canvas.h"
#include "ui/painting/path.h"
#include "ui/painting/qt_types.h"

namespace ui {
namespace {

QImage square(int side) {
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return image;
}

ShadowImageKey keyOfRect(double x, int blur = 2, QRgb color = 0x80000000, double ratio = 1) {
  QPainterPath shape;
  shape.addRect(x, 0, 4, 4);
  return {shape, blur, color, ratio};
}

TEST(ShadowImageCache, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
  const std::size_t picture = square(10).sizeInBytes();
  ShadowImageCache cache(3 * picture);
  cache.insert(keyOfRect(0), square(10));
  cache.insert(keyOfRect(1), square(10));
  cache.insert(keyOfRect(2), square(10));
  ASSERT_TRUE(cache.find(keyOfRect(0)));  // now the most recently used
  cache.insert(keyOfRect(3), square(10));
  EXPECT_FALSE(cache.find(keyOfRect(1)));
  EXPECT_TRUE(cache.find(keyOfRect(0)));
  EXPECT_TRUE(cache.find(keyOfRect(2)));
  EXPECT_TRUE(cache.find(keyOfRect(3)));
  EXPECT_EQ(cache.bytes(), 3 * picture);
  // Storing a key again replaces its picture instead of counting it twice.
  cache.insert(keyOfRect(3), square(10));
  EXPECT_EQ(cache.bytes(), 3 * picture);
  // A picture beyond the whole budget is not kept and evicts nothing.
  cache.insert(keyOfRect(4), square(40));
  EXPECT_FALSE(cache.find(keyOfRect(4)));
  EXPECT_EQ(cache.bytes(), 3 * picture);
}

TEST(ShadowImageCache, EveryPartOfTheKeyTellsPicturesApart) {
  ShadowImageCache cache;
  cache.insert(keyOfRect(0), square(10));
  EXPECT_TRUE(cache.find(keyOfRect(0)));
  EXPECT_FALSE(cache.find(keyOfRect(0.5))) << "sub-pixel position";
  EXPECT_FALSE(cache.find(keyOfRect(0, 3))) << "blur";
  EXPECT_FALSE(cache.find(keyOfRect(0, 2, 0x800000ff))) << "colour";
  EXPECT_FALSE(cache.find(keyOfRect(0, 2, 0x80000000, 2))) << "pixel ratio";
}

// Shadows replayed while an earlier one's picture is kept look exactly as
// when blurred afresh: the kept picture is only reused where it is the same.
TEST(ShadowImageCache, ReplayedShadowsMatchFreshOnes) {
  struct Variant {
    std::string name;
    Offset at;
    double elevation;
    Color color;
    double ratio;
  };
  const Variant first{"first", {8, 8}, 4, Color(0x60000000), 1};
  const std::vector<Variant> variants{
      {"same place", {8, 8}, 4, Color(0x60000000), 1},
      {"moved by whole pixels", {15, 11}, 4, Color(0x60000000), 1},
      {"moved by half a pixel", {8.5, 8}, 4, Color(0x60000000), 1},
      {"higher", {8, 8}, 8, Color(0x60000000), 1},
      {"other colour", {8, 8}, 4, Color(0x600000ff), 1},
      {"other pixel ratio", {8, 8}, 4, Color(0x60000000), 2},
  };
  auto draw = [](const Variant& v) {
    Canvas canvas;
    Path path;
    path.addRRect(RRect::fromRectAndRadius(Rect::fromLTWH(v.at.dx, v.at.dy, 20, 12), Radius::circular(3)));
    canvas.drawShadow(path, v.color, v.elevation);
    return qImageOf(canvas.endRecording()->toImage(48, 40, v.ratio));
  };
  for (const Variant& variant : variants) {
    ShadowImageCache::shared().clear();
    const QImage fresh = draw(variant);
    ShadowImageCache::shared().clear();
    draw(first);
    EXPECT_EQ(draw(variant), fresh) << variant.name;
  }
  // A shadow's picture is shared by later recordings of the same shape.
  ShadowImageCache::shared().clear();
  draw(first);
  const std::size_t kept = ShadowImageCache::shared().bytes();
  EXPECT_GT(kept, 0u);
  draw(variants[1]);
  EXPECT_EQ(ShadowImageCache::shared().bytes(), kept);
}

}  // namespace
}  // namespace ui
