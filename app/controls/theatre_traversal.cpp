/*
 * Works out which index an arrow key selects next. Lists step along their scroll axis by index
 * alone, while grids step sideways by index and search the laid-out cell rectangles for up and
 * down. The raw target may lie outside the range; the public function clamps it at the end.
 */
#include "controls/theatre_traversal.h"

#include <algorithm>
#include <string>

#include "controls/theatre_log.h"

namespace folivra {
namespace {

// The first cell from `selected` in `step` direction that `accepts`, the
// selection itself when there is none or the selection is not laid out.
int scanGrid(const TraversalLayout& layout, int step,
             const std::function<bool(const ui::Rect& cell, const ui::Rect& current)>& accepts) {
  int selected = layout.selectedIndex;
  if (!layout.rectAt) return selected;
  std::optional<ui::Rect> current = layout.rectAt(selected);
  if (!current) return selected;
  // Walks index by index away from the selection, so the first accepted cell is also the nearest
  // in index order. Cells without a rectangle are passed over and do not end the search.
  for (int candidate = selected + step; candidate >= 0 && candidate < layout.count; candidate += step) {
    std::optional<ui::Rect> rect = layout.rectAt(candidate);
    if (!rect) {
      logTheatreWarning("Skip item at index " + std::to_string(candidate) + ": not laid out");
      continue;
    }
    if (accepts(*rect, *current)) return candidate;
  }
  return selected;
}

std::optional<int> gridTarget(const TraversalLayout& layout, ui::TraversalDirection direction) {
  int selected = layout.selectedIndex;
  switch (direction) {
    case ui::TraversalDirection::right: return selected + 1;
    case ui::TraversalDirection::left: return selected - 1;
    case ui::TraversalDirection::up:
      // Without a selection there is no rectangle to compare with, so up and down both start at
      // the first cell.
      if (selected < 0) return 0;
      return scanGrid(layout, -1, [](const ui::Rect& cell, const ui::Rect& current) {
        // Going backwards meets the row above from its right end. With three columns 100 wide and
        // index 4 selected, 3 is in the same row, 2 starts at 200 and fails, and 1 is taken.
        return cell.bottom <= current.top && cell.left < current.right;
      });
    case ui::TraversalDirection::down:
      if (selected < 0) return 0;
      return scanGrid(layout, 1, [](const ui::Rect& cell, const ui::Rect& current) {
        // The mirror of the test for up: from index 4 in that grid, 6 ends at 100 and fails, so 7
        // is taken.
        return cell.top >= current.bottom && cell.right > current.left;
      });
  }
  return std::nullopt;
}

std::optional<int> listTarget(const TraversalLayout& layout, ui::TraversalDirection direction) {
  bool vertical = layout.scrollAxis == Axis::vertical;
  auto forward = vertical ? ui::TraversalDirection::down : ui::TraversalDirection::right;
  auto backward = vertical ? ui::TraversalDirection::up : ui::TraversalDirection::left;
  if (direction == forward) return layout.selectedIndex + 1;
  if (direction == backward) return layout.selectedIndex - 1;
  // An arrow across the scroll axis gives none, which leaves the key without effect instead of
  // keeping the index.
  return std::nullopt;
}

}  // namespace

std::optional<int> theatreTraversalTarget(const TraversalLayout& layout, ui::TraversalDirection direction) {
  if (layout.count <= 0) return std::nullopt;
  std::optional<int> target =
      layout.layoutType == TheatreLayoutType::grid ? gridTarget(layout, direction) : listTarget(layout, direction);
  if (!target) return std::nullopt;
  // Steps past either end stay on the last or first item. With no selection, -1, a step back gives
  // -2 and is clamped to 0.
  return std::clamp(*target, 0, layout.count - 1);
}

}  // namespace folivra
