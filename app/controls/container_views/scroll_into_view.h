#pragma once

#include <optional>

namespace folivra {

// Where a row stands along a scroll axis, in window coordinates, with the
// viewport that shows it and the scroll position's offset and extents.
struct RowInViewport {
  double pixels = 0;
  double minScrollExtent = 0;
  double maxScrollExtent = 0;
  double rowStart = 0;
  double rowEnd = 0;
  double viewportStart = 0;
  double viewportEnd = 0;

  // The offsets that put the row at the viewport's leading and trailing edge.
  double lead() const { return pixels + (rowStart - viewportStart); }
  double trail() const { return pixels + (rowEnd - viewportEnd); }
  // The row is wholly visible.
  bool isOnScreen() const;
  // The offset to animate to so that the row shows with a margin of
  // kScrollIntoViewMargin inside the edge it lay beyond, within the
  // extents; none when it is visible already.
  std::optional<double> scrollTarget() const;
};

inline constexpr double kScrollIntoViewMargin = 10;

}  // namespace folivra
