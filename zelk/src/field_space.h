#pragma once

#include <algorithm>
#include <cmath>

#include "layout.h"
#include "page_hit.h"

namespace zelk {

// A text field's own space, where its lines run: document units from the
// top-left corner of its box as its text reads, x along the lines and y
// down across them. A field turned inside its box, or on a turned page,
// lies on the page in quarter turns: `across` and `down` are the page-space
// directions of its x and y.
struct FieldSpace {
  double width = 0;   // of the box, along the lines
  double height = 0;  // across them
  Point origin;       // the text's top-left corner, in page space
  Point across{1, 0};
  Point down{0, 1};

  Point vectorToPage(Point v) const { return {v.x * across.x + v.y * down.x, v.x * across.y + v.y * down.y}; }
  Point toPage(Point p) const {
    const Point v = vectorToPage(p);
    return {origin.x + v.x, origin.y + v.y};
  }
  Point fromPage(Point p) const {
    const double dx = p.x - origin.x, dy = p.y - origin.y;
    return {dx * across.x + dy * across.y, dx * down.x + dy * down.y};
  }
  // Quarter turns keep a rectangle's sides upright: two corners bound it.
  Rect toPage(const Rect& r) const {
    const Point a = toPage(Point{r.x, r.y}), b = toPage(Point{r.right(), r.bottom()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  }
};

}  // namespace zelk
