#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelk.h"

// A rendered picture with its "/Frame" metrics text. It owns everything it
// refers to, so that the host may keep it after the engine is gone.
struct ZELKFrame {
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  std::vector<uint8_t> pixels;  // rows of `stride` bytes, B, G, R, A
  std::string metrics;
};
