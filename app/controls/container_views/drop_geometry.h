#pragma once

#include "controls/theatre_types.h"
#include "ui/painting/geometry.h"

namespace folivra {

// Where a row drag would drop, as plain geometry: the drag's overlay entries
// are placed from these, in window coordinates unless said otherwise.

// Which part of a row `p` (in the row's own coordinates) lies in, along the
// drop axis: flat rows split in halves; tree rows in quarters, the middle
// half meaning "onto the row".
Affinity computeDropAffinity(bool tree, Axis dropAxis, ui::Offset p, ui::Size row);

// The origin of the 2 px insertion line before (start) or after (end) the
// row `row`, centred in the gap of `spacing` between two rows.
ui::Offset placeholderOrigin(Axis dropAxis, const ui::Rect& row, double spacing, Affinity affinity);

// The flat insertion bar from `origin`: 2 px thick and 8 px shorter than the
// row, inset 4 px from its start; nudged by 1 px when it would start left of
// the window.
ui::Rect flatInsertLineRect(Axis dropAxis, ui::Offset origin, const ui::Rect& row);

// The top-left corner of a tree's insertion marker (a circle then a bar),
// which starts at the drop row's indentation; `intrinsic` is the row without
// its indent.
ui::Offset treeInsertMarkerOrigin(ui::Offset origin, const ui::Rect& row, const ui::Rect& intrinsic);

// How the 24 px insertion arrow, which points down unrotated, is placed:
// rotated by `degrees` (clockwise) about its top-left corner, then moved by
// `offset`, at `position`. It turns away from a window edge it would leave.
struct InsertArrowPlacement {
  ui::Offset position;
  ui::Offset offset;
  double degrees = 0;
  friend bool operator==(const InsertArrowPlacement&, const InsertArrowPlacement&) = default;
};
InsertArrowPlacement insertArrowPlacement(Axis dropAxis, ui::Offset anchor, const ui::Rect& row, ui::Size window);

// The line the drag's placeholder collapses into after a drop: the edge of
// the old gap `from` on the side the row left it, given its new place `to`.
ui::Rect placeholderEndRect(Axis dropAxis, const ui::Rect& from, const ui::Rect& to);

}  // namespace folivra
