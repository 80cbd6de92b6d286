#pragma once

#include "host/os/image_codec.h"

namespace gui {

// Images through Qt's image reader, which refuses to allocate more than
// kAllocationLimitMb for one image: a hostile header cannot exhaust memory.
class QtImageCodec final : public ImageCodec {
 public:
  static constexpr int kAllocationLimitMb = 256;

  std::optional<std::string> toPng(std::string_view encoded) override;
  std::optional<std::string> encodePng(const std::uint8_t* bgra, int width, int height) override;
};

}  // namespace gui
