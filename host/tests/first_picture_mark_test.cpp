#include "host/core/first_picture_mark.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/os/fake/fake_texture_registrar.h"

namespace gui {
namespace {

// The mark passes everything through and is reached once, on the first copy
// that gives pixels, whichever texture it is.
TEST(FirstPictureMarkTest, ReachedOnceOnTheFirstCopyWithPixels) {
  FakeTextureRegistrar toolkit;
  int reached = 0;
  FirstPictureMark mark(toolkit, [&] { ++reached; });
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  const PixelBufferView empty{pixel, 0, 0};
  const PixelBufferView picture{pixel, 1, 1};
  const PixelBufferView* first = nullptr;
  const std::int64_t a = mark.registerPixelBufferTexture([&](std::size_t, std::size_t) { return first; });
  const std::int64_t b = mark.registerPixelBufferTexture([&](std::size_t, std::size_t) { return &picture; });

  // No pixels yet, then a view of none: not drawn.
  EXPECT_EQ(toolkit.copy(a), nullptr);
  first = &empty;
  EXPECT_EQ(toolkit.copy(a), &empty);
  EXPECT_EQ(reached, 0);

  EXPECT_EQ(toolkit.copy(b), &picture);
  first = &picture;
  EXPECT_EQ(toolkit.copy(a), &picture);
  EXPECT_EQ(toolkit.copy(b), &picture);
  EXPECT_EQ(reached, 1);

  mark.markFrameAvailable(b);
  mark.unregisterTexture(a, nullptr);
  EXPECT_EQ(toolkit.marked, std::vector<std::int64_t>{b});
  EXPECT_EQ(toolkit.unregistered, std::vector<std::int64_t>{a});
}

}  // namespace
}  // namespace gui
