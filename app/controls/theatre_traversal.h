#pragma once

#include <functional>
#include <optional>

#include "controls/theatre_intent.h"
#include "controls/theatre_types.h"
#include "ui/painting/geometry.h"

namespace folivra {

// What arrow-key traversal needs to know of a theatre.
struct TraversalLayout {
  TheatreLayoutType layoutType = TheatreLayoutType::list;
  Axis scrollAxis = Axis::vertical;
  int count = 0;
  // -1 without a selection.
  int selectedIndex = -1;
  // A cell's rectangle in stage coordinates; none when it is not laid out.
  // Grids only.
  std::function<std::optional<ui::Rect>(int index)> rectAt;
};

// The index an arrow key moves the selection to, none when it does nothing.
// A list moves along its scroll axis; a grid moves sideways by one cell and
// up or down to the nearest cell of the neighbouring row that overlaps the
// selected one horizontally, staying put at the edges.
std::optional<int> theatreTraversalTarget(const TraversalLayout& layout, ui::TraversalDirection direction);

}  // namespace folivra
