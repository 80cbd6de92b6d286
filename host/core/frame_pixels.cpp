#include "host/core/frame_pixels.h"

#include <cstddef>

namespace gui {

bool ConvertToRgba(const EngineFramePixels& pixels, std::vector<std::uint8_t>& out) {
  const std::int32_t width = pixels.width;
  const std::int32_t height = pixels.height;
  if (width <= 0 || height <= 0 || !pixels.buffer) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  if (pixels.stride < 0 || static_cast<std::size_t>(pixels.stride) < rowBytes) return false;
  const std::size_t size = rowBytes * static_cast<std::size_t>(height);
  if (out.size() != size) out.resize(size);
  std::uint8_t* target = out.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels.buffer + static_cast<std::size_t>(y) * pixels.stride;
    for (std::size_t x = 0; x < rowBytes; x += 4) {
      target[0] = source[x + 2];
      target[1] = source[x + 1];
      target[2] = source[x];
      target[3] = source[x + 3];
      target += 4;
    }
  }
  return true;
}

}  // namespace gui
