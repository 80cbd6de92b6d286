/*
 * Finds how far a text block can widen in two passes over the page's elements: the first measures
 * the text's outer edges to get a margin, the second pulls the sides in where something stands
 * level with the block.
 */
#include "block_room.h"

#include <algorithm>

namespace zelk {
namespace {

// Points a widened block keeps clear of the content beside it.
constexpr double kClearance = 6;

}  // namespace

HorizontalRoom roomBeside(const std::vector<ContentElement>& elements, const ContentElement& part,
                          fz_rect box, fz_rect paper) {
  double textLeft = box.x0, textRight = box.x1;
  for (const ContentElement& other : elements) {
    if (&other == &part || other.kind != ContentElement::Kind::text || other.deleted || other.vertical)
      continue;
    const fz_rect r = other.bounds();
    if (fz_is_empty_rect(r)) continue;
    textLeft = std::min<double>(textLeft, r.x0);
    textRight = std::max<double>(textRight, r.x1);
  }
  // On paper from 0 to 600 with text from 72 to 500, the margins are 72 and 100; the narrower
  // gives room from 72 to 528. Text beyond the paper's edge gives 0.
  const double margin = std::max(0.0, std::min(textLeft - paper.x0, paper.x1 - textRight));
  HorizontalRoom room{paper.x0 + margin, paper.x1 - margin};
  for (const ContentElement& other : elements) {
    if (&other == &part || other.deleted) continue;
    const fz_rect r = other.bounds();
    if (fz_is_empty_rect(r) || r.y1 <= box.y0 || r.y0 >= box.y1) continue;
    if (r.x0 >= box.x1)
      room.right = std::min<double>(room.right, r.x0 - kClearance);
    else if (r.x1 <= box.x0)
      room.left = std::max<double>(room.left, r.x1 + kClearance);
  }
  return room;
}

}  // namespace zelk
