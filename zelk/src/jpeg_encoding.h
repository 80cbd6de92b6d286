#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zelk {

// Pixels of 8-bit samples, `components` per pixel (1 gray, 3 RGB, 4 CMYK),
// rows packed without padding.
struct SampleGrid {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> samples;
};

// The grid resampled to exactly `width` x `height` (each at most the
// source's) by averaging the source area each new pixel covers.
SampleGrid shrinkByArea(const SampleGrid& source, int width, int height);

// The grid as baseline JPEG bytes at `quality` (1 to 100); none when the
// grid's component count has no JPEG form or the encoder fails. CMYK is
// written plain (not inverted), as PDF readers take DCT data by default.
std::optional<std::vector<uint8_t>> encodeJpeg(const SampleGrid& grid, int quality);

}  // namespace zelk
