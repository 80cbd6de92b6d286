#pragma once

#include <cstdint>

#include "choice_list.h"
#include "render_request.h"
#include "tile_cache.h"

typedef struct fz_context fz_context;

namespace zelk {

// The list's rows with their glyphs, in Helvetica and, for characters it
// lacks, MuPDF's fallback fonts. Message thread: the fallback fonts are
// looked up and cached there only. The area stays in page space.
ChoiceListView layOutChoiceList(fz_context* ctx, const ChoiceList& list);

// Where a picture lies and which part of it is wanted, in device pixels.
struct PixelBox {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// The part `shown` (relative to the list's corner) of the picture of a
// combo box's open list, `whole` in size at `scale` device pixels a
// document unit: a framed white card (a dark one in the dark theme), one
// line of text a row, the chosen row marked, a row that scrolls the list
// marked with a triangle. Empty when it cannot be drawn. Render thread.
Tile paintChoiceList(const ChoiceListView& list, PixelBox whole, PixelBox shown, double scale, bool dark);

}  // namespace zelk
