#pragma once

#include "host/os/image_codec.h"

namespace gui {

// Reads "image:<anything>" as an image and encodes it as "png:<anything>";
// everything else is malformed. Pictures encode as their size.
class FakeImageCodec final : public ImageCodec {
 public:
  std::optional<std::string> toPng(std::string_view encoded) override {
    if (!encoded.starts_with("image:")) return std::nullopt;
    return "png:" + std::string(encoded.substr(6));
  }
  // "png:<width>x<height>".
  std::optional<std::string> encodePng(const std::uint8_t*, int width, int height) override {
    return "png:" + std::to_string(width) + "x" + std::to_string(height);
  }
};

}  // namespace gui
