#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "page_facts.h"

namespace zelk {

// A place in the document's text: a page and a point on it in MuPDF page
// coordinates.
struct TextPosition {
  // The ends of "select all" stand for the page's first or last character.
  enum class Edge { none, textStart, textEnd };
  int pageIndex = 0;
  Point point;
  Edge edge = Edge::none;
};

// The document's text selection: two ends that may lie on different
// pages, kept as points so that selecting all of a long document costs
// nothing until its text is asked for. The text and rectangles come from
// the pages' structured text.
class TextSelection {
 public:
  // The page's facts, or null when it cannot be read.
  using Pages = std::function<std::shared_ptr<const PageFacts>(int pageIndex)>;

  // One page's share of the selection.
  struct Piece {
    int pageIndex = 0;
    std::shared_ptr<const PageFacts> page;
    Point from, to;
  };

  // Starts a selection at `at` in `unit`s (a click, a double or triple click).
  void begin(const PageFacts& page, const TextPosition& at, SelectUnit unit);
  // Moves the free end to `to` (a drag, a Shift click); the units of the
  // beginning still apply. Without a selection: none begins.
  void extendTo(const PageFacts& page, const TextPosition& to);
  void selectAll(int pageCount);
  void clear();

  bool active() const { return active_; }
  // Calls `take` with every page's piece in page order, one page at a time
  // (only one page's text is held by the walk), until it returns false.
  // Pages without text are left out.
  void forEachPiece(const Pages& pages, const std::function<bool(const Piece&)>& take) const;
  // The piece of one page, if the selection reaches it.
  std::optional<Piece> pieceOn(int pageIndex, const Pages& pages) const;
  bool empty(const Pages& pages) const;

 private:
  bool collapsed() const;
  std::optional<Piece> piece(int pageIndex, std::shared_ptr<const PageFacts> page) const;

  bool active_ = false;
  SelectUnit unit_ = SelectUnit::characters;
  // The snapped range of the beginning, which every extension keeps.
  TextPosition anchorFrom_, anchorTo_;
  // The selection in document order.
  TextPosition from_, to_;
};

}  // namespace zelk
