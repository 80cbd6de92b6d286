#pragma once

#include <optional>
#include <span>

#include "ui/painting/geometry.h"

// The viewport's pure geometry: pages are the engine's slots in document
// space, in page order; positions and view sizes are in logical pixels.

namespace folivra {

// Where the paper lies inside its slot, in document units.
inline constexpr ui::EdgeInsets kPageInsets{5, 3, 5, 7};

// The index of the page whose band holds the document y; the band of a page
// runs from the bottom of the page before it to its own bottom, so the gap
// above a page belongs to it. 0 without pages or above the first page, the
// last page below the last.
int pageAtY(std::span<const ui::Rect> pages, double y);

// The page at `view`'s bottom edge; in two-up view its right neighbour when
// that one shows inside `view`.
int lastPageInRect(std::span<const ui::Rect> pages, const ui::Rect& view, bool twoUpView);

// The page that shows the largest share of itself inside `view` (document
// space); the earlier page on equal shares, the page at the top when none
// shows.
int mostVisiblePageInRect(std::span<const ui::Rect> pages, const ui::Rect& view, bool twoUpView);

// The zoom that fits `fitted` into `view` on the axes asked for (the
// smaller of both when both are). None when it cannot be computed (an
// empty size) or is not above 0.
std::optional<double> fittingZoom(ui::Size view, ui::Size fitted, bool fitHeight, bool fitWidth);

// `position` held so that the view stays inside the zoomed document; 0 on
// an axis where the document is not larger than the view.
ui::Offset clampPosition(ui::Offset position, ui::Size zoomedDocument, ui::Size view);

// The room on each side that centres a document smaller than the view.
ui::Offset centringSpace(ui::Size view, ui::Size zoomedDocument);

// The least move of `view` (document space) that shows `rect` whole. On an
// axis where `rect` is larger than the view, a part of it in view stays
// where it is; otherwise its start comes to the view's start.
ui::Offset revealingMove(const ui::Rect& view, const ui::Rect& rect);

}  // namespace folivra
