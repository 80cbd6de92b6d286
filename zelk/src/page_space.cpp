/*
 * Turns rectangles and points into JSON arrays and back, checks them against the coordinate limit,
 * and reads a page's transform and bounds from MuPDF.
 */
#include "page_space.h"

#include <algorithm>

namespace zelk {

Json rectJson(const Rect& r) { return Json::array({r.x, r.y, r.right(), r.bottom()}); }

// The corners may come in either order: [10, 20, 4, 50] gives left 4, top 20, width 6 and height
// 30, so a width or height is never negative.
std::optional<Rect> rectFromJson(const Json& value) {
  if (!value.is_array() || value.size() != 4) return std::nullopt;
  double n[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!value[i].is_number() || !std::isfinite(value[i].get<double>())) return std::nullopt;
    n[i] = value[i].get<double>();
  }
  const double left = std::min(n[0], n[2]), top = std::min(n[1], n[3]);
  return Rect{left, top, std::max(n[0], n[2]) - left, std::max(n[1], n[3]) - top};
}

bool withinPageReach(Point p) { return std::abs(p.x) <= kMaxPageCoordinate && std::abs(p.y) <= kMaxPageCoordinate; }

// Two opposite corners are enough, since the other two are made of the same four coordinates.
bool withinPageReach(const Rect& r) { return withinPageReach(Point{r.x, r.y}) && withinPageReach(Point{r.right(), r.bottom()}); }

std::optional<Point> pointFromJson(const Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) return std::nullopt;
  const double x = value[0].get<double>(), y = value[1].get<double>();
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Point{x, y};
}

// `page` is borrowed from the document, so the caller must not drop it. After false, `page` and
// `space` may be partly filled.
bool pageAt(fz_context* ctx, pdf_document* doc, int pageIndex, pdf_obj*& page, PageSpace& space) {
  bool ok = true;
  fz_try(ctx) {
    page = pdf_lookup_page_obj(ctx, doc, pageIndex);
    fz_rect box;
    pdf_page_obj_transform(ctx, page, &box, &space.ctm);
    space.inverse = fz_invert_matrix(space.ctm);
    space.bounds = fz_transform_rect(box, space.ctm);
  }
  fz_catch(ctx) { ok = false; }
  return ok;
}

}  // namespace zelk
