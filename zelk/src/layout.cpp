/*
 * Computes page slots in two passes over the same rows: the first finds the widest row, which the
 * second needs before it can centre any row.
 */
#include "layout.h"

#include <algorithm>

namespace zelk {
namespace {

Size slotSize(const Size& paper) {
  return {paper.width + kInsetLeft + kInsetRight, paper.height + kInsetTop + kInsetBottom};
}

}  // namespace

Layout layOutPages(const std::vector<Size>& papers, bool twoUp) {
  Layout layout;
  const size_t perRow = twoUp ? 2 : 1;
  // First pass: row widths decide the document width.
  for (size_t first = 0; first < papers.size(); first += perRow) {
    double rowWidth = 0;
    for (size_t i = first; i < std::min(first + perRow, papers.size()); ++i) rowWidth += slotSize(papers[i]).width;
    layout.width = std::max(layout.width, rowWidth);
  }
  layout.slots.reserve(papers.size());
  for (size_t first = 0; first < papers.size(); first += perRow) {
    const size_t end = std::min(first + perRow, papers.size());
    double rowWidth = 0;
    double rowHeight = 0;
    for (size_t i = first; i < end; ++i) {
      rowWidth += slotSize(papers[i]).width;
      rowHeight = std::max(rowHeight, slotSize(papers[i]).height);
    }
    // One-up papers 100 and 200 wide have slots of 110 and 210, so the first starts at (210 - 110)
    // / 2 = 50.
    double x = (layout.width - rowWidth) / 2;
    for (size_t i = first; i < end; ++i) {
      const Size slot = slotSize(papers[i]);
      // The height so far is this row's top, so it must not grow until the whole row is placed.
      layout.slots.push_back({x, layout.height, slot.width, slot.height});
      x += slot.width;
    }
    layout.height += rowHeight;
  }
  return layout;
}

// Undoes slotSize, so both must use the same insets.
Rect paperRect(const Rect& slot) {
  return {slot.x + kInsetLeft, slot.y + kInsetTop, slot.width - kInsetLeft - kInsetRight,
          slot.height - kInsetTop - kInsetBottom};
}

}  // namespace zelk
