#pragma once

#include <cstdint>

#include "render_request.h"
#include "tile_cache.h"

namespace zelk {

// Where a picture lies and which part of it is wanted, in device pixels.
struct PixelBox {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The part `shown` (relative to the list's corner) of the picture of a
// combo box's open list, `whole` in size at `scale` device pixels a
// document unit: a framed white card (a dark one in the dark theme), one
// line of text a row, the chosen row marked. Empty when it cannot be drawn.
Tile paintChoiceList(const ChoiceListView& list, PixelBox whole, PixelBox shown, double scale, bool dark);

}  // namespace zelk
