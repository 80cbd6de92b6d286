#pragma once

#include "host/os/image_codec.h"

namespace gui {

// Images through Qt's image reader, which refuses to allocate more than
// kAllocationLimitMb for one image: a hostile header cannot exhaust memory.
class QtImageCodec final : public ImageCodec {
 public:
  static constexpr int kAllocationLimitMb = 256;

  std::optional<std::string> toPng(std::string_view encoded) override;
};

}  // namespace gui
