#pragma once

#include <cstdint>
#include <vector>

#include "host/os/engine_library.h"

namespace gui {

// Packs the engine's B, G, R, A rows into R, G, B, A rows of exactly
// width × 4 bytes, reusing `out` while the size stays the same. Bytes of a
// row beyond width × 4 are skipped. False, with `out` untouched, when the
// picture is empty or its rows are shorter than its width.
bool ConvertToRgba(const EngineFramePixels& pixels, std::vector<std::uint8_t>& out);

}  // namespace gui
