/*
 * Answers which page a view shows, which zoom fits it and how far it may or must move, from the
 * arguments alone and without shared state. The page lookups build on one another: the search by y
 * finds the first and last candidates, and the share of each page in view decides between them.
 * The searches need slots whose bottoms never decrease.
 */
#include "pdf/src/viewport_geometry.h"

#include <algorithm>
#include <cmath>

namespace folivra {

// Binary search over the bands. With bottoms 100, 210 and 320, y = 150 probes page 1 first and
// finds it in 100 to 210. Both band ends count, so a y on a shared edge goes to whichever page is
// probed first.
int pageAtY(std::span<const ui::Rect> pages, double y) {
  int lo = 0;
  int hi = static_cast<int>(pages.size()) - 1;
  while (hi >= lo) {
    const int mid = lo + (hi - lo) / 2;
    const double bandStart = mid == 0 ? 0 : pages[mid - 1].bottom;
    const double bandEnd = pages[mid].bottom;
    if (bandStart <= y && y <= bandEnd) return mid;
    if (y < bandStart) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  if (pages.empty() || y < 0) return 0;
  return static_cast<int>(pages.size()) - 1;
}

int lastPageInRect(std::span<const ui::Rect> pages, const ui::Rect& view, bool twoUpView) {
  const int page = pageAtY(pages, view.bottom);
  const auto right = static_cast<std::size_t>(page) + 1;
  // In two-up view an even index is the left page of a row; the size check keeps a last page
  // without a neighbour from reading past the end.
  if (twoUpView && page % 2 == 0 && right < pages.size() && !view.intersect(pages[right]).isEmpty()) {
    return page + 1;
  }
  return page;
}

int mostVisiblePageInRect(std::span<const ui::Rect> pages, const ui::Rect& view, bool twoUpView) {
  const int first = pageAtY(pages, view.top);
  const int last = lastPageInRect(pages, view, twoUpView);
  if (first == last) return first;
  double best = 0;
  int result = first;
  for (int i = first; i <= last && i < static_cast<int>(pages.size()); ++i) {
    const ui::Rect& page = pages[i];
    const double area = page.width() * page.height();
    // An empty slot would divide by zero below.
    if (!(area > 0)) continue;
    // Each overlap is held at 0, so that a page outside the view on both
    // axes cannot come out with a positive share.
    const double width = std::max(0.0, std::min(page.right, view.right) - std::max(page.left, view.left));
    const double height = std::max(0.0, std::min(page.bottom, view.bottom) - std::max(page.top, view.top));
    const double share = width * height / area;
    // With slots at 0 to 100 and 110 to 210, a view from 60 to 160 over their full width gives
    // shares 0.4 and 0.5, so page 1 wins.
    if (share > best) {
      best = share;
      result = i;
    }
  }
  return result;
}

std::optional<double> fittingZoom(ui::Size view, ui::Size fitted, bool fitHeight, bool fitWidth) {
  if (!fitHeight && !fitWidth) return std::nullopt;
  const double byWidth = view.width / fitted.width;
  const double byHeight = view.height / fitted.height;
  double zoom = fitHeight && fitWidth ? std::min(byWidth, byHeight) : fitWidth ? byWidth : byHeight;
  // A NaN from 0 / 0 passes through std::max here and is caught by the check below.
  zoom = std::max(zoom, 0.0);
  // A zoom of 0 or infinity would turn every later position into NaN.
  if (!std::isfinite(zoom) || zoom <= 0) return std::nullopt;
  return zoom;
}

namespace {
double clampAxis(double value, double zoomedExtent, double viewExtent) {
  if (std::isnan(value)) value = 0;
  value = std::max(value, 0.0);
  value = std::min(value, zoomedExtent - viewExtent);
  // Must come last: for an extent of 300 in a view of 500 the line above gives at most -200, which
  // this turns into 0.
  if (!(zoomedExtent > viewExtent)) value = 0;
  return value;
}
}  // namespace

ui::Offset clampPosition(ui::Offset position, ui::Size zoomedDocument, ui::Size view) {
  return {clampAxis(position.dx, zoomedDocument.width, view.width),
          clampAxis(position.dy, zoomedDocument.height, view.height)};
}

// A 300 wide document in a 500 wide view gets 100 on the left; a larger one gets 0.
ui::Offset centringSpace(ui::Size view, ui::Size zoomedDocument) {
  return {std::max(0.0, (view.width - zoomedDocument.width) / 2),
          std::max(0.0, (view.height - zoomedDocument.height) / 2)};
}

namespace {
// For a view from 0 to 100, a range from 80 to 130 moves it by 30, while one from 150 to 300 is
// too long to fit and moves it by 150, start to start.
double revealingAxisMove(double viewStart, double viewEnd, double start, double end) {
  if (end - start > viewEnd - viewStart) return start < viewEnd && end > viewStart ? 0 : start - viewStart;
  if (start < viewStart) return start - viewStart;
  if (end > viewEnd) return end - viewEnd;
  return 0;
}
}  // namespace

ui::Offset revealingMove(const ui::Rect& view, const ui::Rect& rect) {
  return {revealingAxisMove(view.left, view.right, rect.left, rect.right),
          revealingAxisMove(view.top, view.bottom, rect.top, rect.bottom)};
}

}  // namespace folivra
