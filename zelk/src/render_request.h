#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout.h"
#include "paragraph_fonts.h"
#include "theme.h"
#include "view_state.h"

namespace zelk {

// A page that a frame shows.
struct VisiblePage {
  int64_t id = 0;
  int index = 0;
  Rect paper;  // document units
  // Whether its free texts are drawn into it (only while the link overlay
  // is on; otherwise the application draws them).
  bool freeTexts = false;
};

// A combo box's open option list, drawn over everything else in a frame.
// Its text is laid out on the message thread, which alone looks fonts up.
struct ChoiceListView {
  struct Glyph {
    SharedFont font;
    int id = 0;
    int unicode = 0;
    float x = 0;  // ems of the font from the row's text start
  };
  struct Row {
    std::vector<Glyph> glyphs;
    int scrolls = 0;  // a row that scrolls the list: -1 up, 1 down
  };
  Rect area;  // page space as laid out, document units in a request
  double rowHeight = 0;
  std::vector<Row> rows;
  std::optional<size_t> chosen;  // index in `rows`
};

// Everything one frame needs, copied from the connection's state so that
// the render thread never reads it.
struct RenderRequest {
  FrameGeometry geometry;
  Theme theme;
  std::vector<VisiblePage> pages;
  // Painted over the tiles, never into them, in document space: the text
  // selection's (and a focused field's) highlights, and a text caret.
  std::vector<Rect> highlights;
  std::optional<Rect> caret;
  // The focused form field that shows no caret, framed.
  std::optional<Rect> focusFrame;
  // The selected find hit, framed.
  std::vector<Rect> findHit;
  // The link overlay: its ARGB colour (0: off) over the links' areas,
  // document space.
  uint32_t linkOverlay = 0;
  std::vector<Rect> linkAreas;
  std::optional<ChoiceListView> choiceList;
};

// Where a page's paper lands in a frame, in whole device pixels. Rounding
// the corner keeps tiles of one scale aligned from frame to frame.
struct PagePlacement {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

PagePlacement placePage(const Rect& paper, const FrameGeometry& geometry);

// The tiles of a page that a frame `frameWidth` by `frameHeight` device px
// shows: columns and rows of the grid of `tileSize` px squares laid from
// the paper's corner. Empty when the paper lies outside the frame.
struct TileGrid {
  int32_t firstColumn = 0;
  int32_t lastColumn = -1;
  int32_t firstRow = 0;
  int32_t lastRow = -1;
  bool empty() const { return lastColumn < firstColumn || lastRow < firstRow; }
};

TileGrid shownTiles(const PagePlacement& placement, int32_t frameWidth, int32_t frameHeight, int32_t tileSize);

// The pixel bytes of the grid's tiles, those at the paper's right and
// bottom edges cut to the paper as they are drawn.
size_t tileBytes(const TileGrid& grid, const PagePlacement& placement, int32_t tileSize);

// The pages of `layout` that intersect the view of `geometry`.
std::vector<VisiblePage> visiblePages(const Layout& layout, const std::vector<int64_t>& pageIds,
                                      const FrameGeometry& geometry);

}  // namespace zelk
