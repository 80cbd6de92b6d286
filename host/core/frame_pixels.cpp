#include "host/core/frame_pixels.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace gui {

bool ConvertToRgba(const EngineFramePixels& pixels, std::vector<std::uint8_t>& out) {
  const std::int32_t width = pixels.width;
  const std::int32_t height = pixels.height;
  if (width <= 0 || height <= 0 || !pixels.buffer) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (pixels.stride < 0 || static_cast<std::size_t>(pixels.stride) < rowBytes) return false;
  const std::size_t size = rowBytes * static_cast<std::size_t>(height);
  if (out.size() != size) out.resize(size);
  // Two pixels at a time as one little-endian 64-bit word, in which the
  // lowest and third bytes of each half swap: twice as fast as byte by
  // byte, which the compiler does not vectorise at this optimisation level.
  static_assert(std::endian::native == std::endian::little);
  constexpr std::uint64_t kGreenAlpha = 0xFF00FF00FF00FF00ull, kLowBytes = 0x000000FF000000FFull;
  std::uint8_t* target = out.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels.buffer + static_cast<std::size_t>(y) * pixels.stride;
    std::size_t x = 0;
    for (; x + 8 <= rowBytes; x += 8) {
      std::uint64_t two;
      std::memcpy(&two, source + x, 8);
      two = (two & kGreenAlpha) | ((two >> 16) & kLowBytes) | ((two & kLowBytes) << 16);
      std::memcpy(target + x, &two, 8);
    }
    // An odd width's last pixel.
    for (; x < rowBytes; x += 4) {
      target[x] = source[x + 2];
      target[x + 1] = source[x + 1];
      target[x + 2] = source[x];
      target[x + 3] = source[x + 3];
    }
    target += rowBytes;
  }
  return true;
}

}  // namespace gui
