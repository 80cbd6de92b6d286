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
  // A pixel at a time as one little-endian 32-bit word whose low and third
  // bytes swap: the compiler turns this loop into vector shuffles, where
  // byte by byte it did not.
  static_assert(std::endian::native == std::endian::little);
  std::uint8_t* target = out.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels.buffer + static_cast<std::size_t>(y) * pixels.stride;
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      std::uint32_t pixel;
      std::memcpy(&pixel, source + x, 4);
      pixel = (pixel & 0xFF00FF00u) | ((pixel >> 16) & 0xFFu) | ((pixel & 0xFFu) << 16);
      std::memcpy(target + x, &pixel, 4);
    }
    target += rowBytes;
  }
  return true;
}

}  // namespace gui
