/*
 * Pure arithmetic that turns a pointer position and row rectangles into a drop place and the
 * shapes that show it. The affinity found for the pointer chooses the side in placeholderOrigin(),
 * whose result has the form the line and marker functions take as their origin. Nothing here keeps
 * state.
 */
#include "controls/container_views/drop_geometry.h"

namespace folivra {

namespace {

constexpr double kArrowHalf = 12;  // half the arrow icon's 24 px
// The arrow's width and a fifth, off a row's right edge or below the window's
// top-left corner.
constexpr double kArrowCornerOffset = 28.8;

}  // namespace

Affinity computeDropAffinity(bool tree, Axis dropAxis, ui::Offset p, ui::Size row) {
  double v = dropAxis == Axis::vertical ? p.dy : p.dx;
  double s = dropAxis == Axis::vertical ? row.height : row.width;
  if (tree) {
    // In a tree row 40 high, 9 gives start, 10 to 30 give center and 31 gives end. Positions
    // outside the row fall to the nearer end.
    if (v < 0.25 * s) return Affinity::start;
    if (v <= 0.75 * s) return Affinity::center;
    return Affinity::end;
  }
  return v < 0.5 * s ? Affinity::start : Affinity::end;
}

ui::Offset placeholderOrigin(Axis dropAxis, const ui::Rect& row, double spacing, Affinity affinity) {
  bool before = affinity == Affinity::start;
  // With a spacing of 8, a row from 100 to 140 puts the line at 100 - 5 = 95 or 140 + 3 = 143, so
  // its 2 px straddle the gap centres 96 and 144.
  double d = before ? spacing / 2 + 1 : 1 - spacing / 2;
  if (dropAxis == Axis::vertical) return {row.left, (before ? row.top : row.bottom) - d};
  return {(before ? row.left : row.right) - d, row.top};
}

ui::Rect flatInsertLineRect(Axis dropAxis, ui::Offset origin, const ui::Rect& row) {
  bool vertical = dropAxis == Axis::vertical;
  double left = vertical ? origin.dx + 4 : origin.dx;
  double top = vertical ? origin.dy : origin.dy + 4;
  if (left < 0) left += 1;
  return vertical ? ui::Rect::fromLTWH(left, top, row.width() - 8, 2)
                  : ui::Rect::fromLTWH(left, top, 2, row.height() - 8);
}

ui::Offset treeInsertMarkerOrigin(ui::Offset origin, const ui::Rect& row, const ui::Rect& intrinsic) {
  // The difference in widths is the indent: a 300 px row whose content takes 260 moves the marker
  // 40 px further in.
  double left = origin.dx + 4 + (row.width() - intrinsic.width());
  if (left < 0) left += 1;
  return {left, origin.dy - 4};
}

InsertArrowPlacement insertArrowPlacement(Axis dropAxis, ui::Offset anchor, const ui::Rect& row, ui::Size window) {
  double x = anchor.dx;
  double y = anchor.dy;
  bool roomLeft = x - kArrowHalf > 0;
  bool roomAbove = y - kArrowHalf > 0;
  bool atBottom = y + kArrowHalf >= window.height;
  bool atRight = x + kArrowHalf >= window.width;
  if (dropAxis == Axis::vertical) {
    // The corner cases are tested before the plain edges, as the first match returns. An anchor at
    // x = 4 has no room on the left, since 4 - 12 is negative.
    if (roomLeft) {
      if (roomAbove && atBottom) return {{x, y}, {-26, -12}, -45};
      if (roomAbove) return {{x, y}, {-24, 12}, -90};
      return {{x, y}, {-12, 24}, -135};
    }
    // Along the left edge the arrow moves to the row's right side.
    ui::Offset right{row.right, y};
    if (roomAbove && atBottom) return {right, {14, -26}, 45};
    if (roomAbove) return {right, {24, -12}, 90};
    return {right, {kArrowCornerOffset, 12}, 135};
  }
  if (roomAbove) {
    if (roomLeft && atRight) return {{x, y}, {-26, -12}, -45};
    if (roomLeft) return {{x, y}, {-12, -24}, 0};
    return {{x, y}, {14, -26}, 45};
  }
  // Along the top edge the arrow moves below the row.
  ui::Offset below{x, row.bottom};
  if (roomLeft && atRight) return {below, {-12, 24}, -135};
  if (roomLeft) return {below, {12, 24}, 180};
  return {below, {kArrowCornerOffset, 12}, 135};
}

ui::Rect placeholderEndRect(Axis dropAxis, const ui::Rect& from, const ui::Rect& to) {
  if (dropAxis == Axis::horizontal) {
    double left = to.left > from.left ? from.left : from.right;
    return ui::Rect::fromLTWH(left, from.top, 0, to.height());
  }
  // For a gap from 100 to 140, a row moved down to 200 leaves a line at 100, and one moved up to
  // 20 leaves it at 140.
  double top = to.top > from.bottom ? from.top : from.bottom;
  return ui::Rect::fromLTWH(from.left, top, to.width(), 0);
}

}  // namespace folivra
