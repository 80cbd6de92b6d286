/*
 * Checks how a registered pixel callback reaches the screen: a Texture widget names an id,
 * painting asks the registrar's callback for a buffer, and the result is read back from one
 * rendered pixel. Counting the callback's calls shows when pixels are copied again and when an old
 * copy is reused.
 */
#include <gtest/gtest.h>

#include "ui/embedding/texture.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace ui {
namespace {

// A one-pixel texture whose colour the test changes.
struct OnePixel {
  std::uint8_t rgba[4] = {255, 0, 0, 255};
  // Points at the array above, so a change to rgba shows in the next copy. The callback also
  // captures this, so the object must stay in place while it is registered.
  PixelBuffer buffer{rgba, 1, 1};
  int copies = 0;
  PixelBufferCopy copy() {
    return [this](std::size_t, std::size_t) {
      ++copies;
      return &buffer;
    };
  }
};

class TextureTest : public ::testing::Test {
 protected:
  void show(std::int64_t id) {
    tester.pumpWidget(Center({.child = SizedBox({.width = 40, .height = 20, .child = Texture({.textureId = id})})}));
  }
  // The sampled point lies inside the centred 40 × 20 box, so it shows the texture or else the
  // white behind it.
  Color shown() { return tester.renderImage().pixelAt(400, 300); }

  WidgetTester tester;
  TextureRegistrar registrar;
};

TEST_F(TextureTest, DrawsEachNewFrameAndCopiesOncePerFrame) {
  OnePixel texture;
  std::int64_t id = registrar.registerTexture(texture.copy());
  EXPECT_GT(id, 0);
  show(id);
  EXPECT_EQ(shown(), Color(0xFFFF0000));
  tester.binding().renderView().markNeedsPaint();
  tester.pump();
  EXPECT_EQ(texture.copies, 1) << "a repaint without a new frame reuses the copy";

  texture.rgba[0] = 0;
  texture.rgba[2] = 255;
  // Changing the bytes alone draws nothing; this call schedules the frame that copies them,
  // turning red into blue.
  EXPECT_TRUE(registrar.markTextureFrameAvailable(id));
  EXPECT_TRUE(tester.binding().scheduler().hasScheduledFrame());
  tester.pump();
  EXPECT_EQ(texture.copies, 2);
  EXPECT_EQ(shown(), Color(0xFF0000FF));
}

TEST_F(TextureTest, UnregisteringStopsTheCallbackBeforeTheCompletionRuns) {
  OnePixel texture;
  std::int64_t id = registrar.registerTexture(texture.copy());
  show(id);
  const int copiesBefore = texture.copies;
  bool completed = false;
  registrar.unregisterTexture(id, [&] { completed = true; });
  EXPECT_FALSE(completed) << "the completion runs later, on the loop";
  EXPECT_FALSE(registrar.markTextureFrameAvailable(id));
  tester.pump();
  EXPECT_TRUE(completed);
  EXPECT_EQ(texture.copies, copiesBefore);
  EXPECT_EQ(shown(), Colors::white) << "the box shows nothing any more";
}

TEST_F(TextureTest, ShowsNothingForUnknownTexturesOrEmptyBuffers) {
  show(12345);
  EXPECT_EQ(shown(), Colors::white);

  std::int64_t id = registrar.registerTexture([](std::size_t, std::size_t) { return nullptr; });
  show(id);
  EXPECT_EQ(shown(), Colors::white);

  // Ids stay unique while their textures live, so they can name channels.
  EXPECT_NE(registrar.registerTexture({}), id);
}

}  // namespace
}  // namespace ui
