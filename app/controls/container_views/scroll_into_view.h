#pragma once

#include <chrono>
#include <optional>

#include "ui/painting/geometry.h"
#include "ui/widgets/scroll_physics.h"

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

// How far a mouse wheel's step scrolls a horizontal list: a plain wheel
// turns only one way, and its steps take the list sideways. None where the
// step is not the list's to take: it is sideways already (the list's own
// scrolling takes that), it is not a finite number, the list's extents are
// not known yet or leave nothing to scroll (the list is as wide as its
// rows or wider), or the list stands at the end the step points to, where
// a scrollable around it may take the step. The step never goes past an
// end.
std::optional<double> sidewaysWheelStep(const ui::ScrollMetrics& metrics, ui::Offset scrollDelta);

// A drag held this near an edge of a list scrolls the list that way by a
// step each period, so that rows beyond the edge can be reached.
inline constexpr double kEdgeScrollBand = 40;
inline constexpr double kEdgeScrollStep = 24;
inline constexpr std::chrono::milliseconds kEdgeScrollPeriod{50};

// The step of a drag held at `pointer`, along the scroll axis in window
// coordinates, over a list whose viewport runs from `viewportStart` to
// `viewportEnd`: toward the edge the pointer is near or beyond, never past
// an end. None when the pointer is near neither edge, the extents are not
// known, or the list stands at the end the step points to. On a short
// list the bands shrink to a quarter of its length each.
std::optional<double> edgeScrollStep(const ui::ScrollMetrics& metrics, double viewportStart,
                                     double viewportEnd, double pointer);

}  // namespace folivra
