#pragma once

#include <vector>

namespace zelk {

// Document units are 1/96 inch; a PDF point is 4/3 of one.
inline constexpr double kUnitsPerPoint = 4.0 / 3.0;

// Every page's slot is its paper plus these insets, in document units. The
// insets also make the gap between pages.
inline constexpr double kInsetLeft = 5;
inline constexpr double kInsetTop = 3;
inline constexpr double kInsetRight = 5;
inline constexpr double kInsetBottom = 7;

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool operator==(const Rect&) const = default;
};

// A rectangle on one page, in that page's space (document units from the
// slot's top-left corner).
struct PageRect {
  int pageIndex = 0;
  Rect rect;
  bool operator==(const PageRect&) const = default;
};

struct Layout {
  double width = 0;   // document width: the widest slot, or row in two-up
  double height = 0;  // document height
  std::vector<Rect> slots;  // one per page, in page order
};

// Lays out papers (document units, after rotation) one-up, or two-up in
// rows of (0, 1), (2, 3), ...; slots are centred horizontally, stacked
// without gaps and top-aligned within a row.
Layout layOutPages(const std::vector<Size>& papers, bool twoUp);

// The paper's rectangle inside its slot.
Rect paperRect(const Rect& slot);

}  // namespace zelk
