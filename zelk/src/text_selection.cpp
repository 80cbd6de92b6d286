/*
 * Keeps a text selection as two ordered ends and works out each page's share on demand. Starting a
 * selection fixes an anchor range, and extending it moves the other end around that anchor, so a
 * start has to come first. Walking the selection asks the caller for one page at a time and
 * replaces ends that lie elsewhere with that page's first or last text point.
 */
#include "text_selection.h"

#include <cmath>

namespace zelk {
namespace {

// Points of one line lie this close in height (points): they are ordered
// across rather than down.
constexpr double kSameLine = 2;

bool before(const TextPosition& a, const TextPosition& b) {
  if (a.pageIndex != b.pageIndex) return a.pageIndex < b.pageIndex;
  // With different edges on one page, the text start precedes everything and the text end follows
  // everything, whatever their points are.
  if (a.edge != b.edge) return a.edge == TextPosition::Edge::textStart || b.edge == TextPosition::Edge::textEnd;
  // Heights of 100 and 101.5 count as one line, so x decides; 100 and 103 do not, and the smaller
  // y comes first.
  if (std::abs(a.point.y - b.point.y) > kSameLine) return a.point.y < b.point.y;
  return a.point.x < b.point.x;
}

// The snapped ends of a selection of one unit at `at`.
std::pair<TextPosition, TextPosition> unitAt(const PageFacts& page, const TextPosition& at, SelectUnit unit) {
  if (unit == SelectUnit::characters) return {at, at};
  const auto [from, to] = page.snap(at.point, at.point, unit);
  return {{at.pageIndex, from}, {at.pageIndex, to}};
}

}  // namespace

void TextSelection::begin(const PageFacts& page, const TextPosition& at, SelectUnit unit) {
  unit_ = unit;
  std::tie(anchorFrom_, anchorTo_) = unitAt(page, at, unit);
  from_ = anchorFrom_;
  to_ = anchorTo_;
  active_ = true;
}

void TextSelection::extendTo(const PageFacts& page, const TextPosition& to) {
  if (!active_) return;
  const auto [freeFrom, freeTo] = unitAt(page, to, unit_);
  // The anchor stays selected whole in both directions: after a double click, dragging back
  // selects from the earlier word through the end of the clicked one.
  if (before(freeFrom, anchorFrom_)) {
    from_ = freeFrom;
    to_ = anchorTo_;
  } else {
    from_ = anchorFrom_;
    to_ = freeTo;
  }
}

void TextSelection::selectAll(int pageCount) {
  if (pageCount <= 0) return clear();
  unit_ = SelectUnit::characters;
  // The ends carry no real points, only edges that are resolved when a page is asked for. Five
  // pages give indices 0 and 4.
  anchorFrom_ = from_ = {0, {}, TextPosition::Edge::textStart};
  anchorTo_ = to_ = {pageCount - 1, {}, TextPosition::Edge::textEnd};
  active_ = true;
}

void TextSelection::clear() { active_ = false; }

bool TextSelection::collapsed() const {
  // Only a character selection can collapse; a snapped unit counts even if its ends coincide. The
  // differing edges keep "select all" on a single page from collapsing.
  return unit_ == SelectUnit::characters && from_.pageIndex == to_.pageIndex && from_.edge == to_.edge &&
         from_.point.x == to_.point.x && from_.point.y == to_.point.y;
}

std::optional<TextSelection::Piece> TextSelection::piece(int pageIndex,
                                                         std::shared_ptr<const PageFacts> page) const {
  if (!page) return std::nullopt;
  auto end = [&](const TextPosition& at, bool isFrom) -> std::optional<Point> {
    // In a selection from page 2 to page 5, page 2 uses its own start point and its text end,
    // while page 3 uses both text ends.
    if (at.pageIndex == pageIndex && at.edge == TextPosition::Edge::none) return at.point;
    return isFrom ? page->textStart() : page->textEnd();
  };
  // Pages between the ends are selected whole.
  const auto from = end(from_, true);
  const auto to = end(to_, false);
  if (!from || !to) return std::nullopt;
  return Piece{pageIndex, std::move(page), *from, *to};
}

void TextSelection::forEachPiece(const Pages& pages, const std::function<bool(const Piece&)>& take) const {
  if (!active_ || collapsed()) return;
  for (int index = from_.pageIndex; index <= to_.pageIndex; ++index) {
    auto found = piece(index, pages(index));
    // A page that is unreadable or has no text is skipped without ending the walk; only `take`
    // ends it early.
    if (found && !take(*found)) return;
  }
}

std::optional<TextSelection::Piece> TextSelection::pieceOn(int pageIndex, const Pages& pages) const {
  if (!active_ || collapsed() || pageIndex < from_.pageIndex || pageIndex > to_.pageIndex) return std::nullopt;
  return piece(pageIndex, pages(pageIndex));
}

bool TextSelection::empty(const Pages& pages) const {
  bool found = false;
  forEachPiece(pages, [&found](const Piece& piece) {
    // The walk stops at the first piece that copies to some text, so later pages are not loaded.
    found = !piece.page->copy(piece.from, piece.to).empty();
    return !found;
  });
  return !found;
}

}  // namespace zelk
