#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gui {

// Image conversion for content that comes from other programs or files.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // The image in any format the system reads, encoded as PNG; nothing when
  // it cannot be decoded, is empty, or needs more memory than a sane image.
  virtual std::optional<std::string> toPng(std::string_view encoded) = 0;
  // A picture of `height` packed rows of `width` opaque B, G, R, A pixels,
  // encoded as PNG; nothing when it cannot be encoded. Any thread.
  virtual std::optional<std::string> encodePng(const std::uint8_t* bgra, int width, int height) = 0;
};

}  // namespace gui
