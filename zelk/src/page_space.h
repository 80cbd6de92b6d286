#pragma once

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cmath>
#include <optional>

#include "layout.h"
#include "page_hit.h"
#include "wire.h"

// MuPDF's headers: include only from sources that use MuPDF themselves.

namespace zelk {

inline double finite(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }

// A page's user space (PDF points) against its page space (document units
// from the slot's corner), through MuPDF's page coordinates.
struct PageSpace {
  fz_matrix ctm = fz_identity;  // user space to MuPDF page coordinates
  fz_matrix inverse = fz_identity;
  fz_rect bounds{};

  Point fromMuPdf(fz_point p) const {
    return {finite((p.x - bounds.x0) * kUnitsPerPoint + kInsetLeft), finite((p.y - bounds.y0) * kUnitsPerPoint + kInsetTop)};
  }
  Point toPage(fz_point user) const { return fromMuPdf(fz_transform_point(user, ctm)); }
  fz_point toMuPdf(Point page) const {
    return {static_cast<float>((page.x - kInsetLeft) / kUnitsPerPoint + bounds.x0),
            static_cast<float>((page.y - kInsetTop) / kUnitsPerPoint + bounds.y0)};
  }
  fz_point toUser(Point page) const { return fz_transform_point(toMuPdf(page), inverse); }
  Rect toPage(fz_rect user) const {
    const fz_rect r = fz_transform_rect(user, ctm);
    const Point corner = fromMuPdf({r.x0, r.y0});
    return {corner.x, corner.y, finite((r.x1 - r.x0) * kUnitsPerPoint), finite((r.y1 - r.y0) * kUnitsPerPoint)};
  }
  fz_rect toUser(const Rect& page) const {
    const fz_point a = toMuPdf({page.x, page.y}), b = toMuPdf({page.right(), page.bottom()});
    return fz_transform_rect(fz_make_rect(a.x, a.y, b.x, b.y), inverse);
  }
  fz_rect muPdfToUser(const Rect& m) const {
    return fz_transform_rect(fz_make_rect(static_cast<float>(m.x), static_cast<float>(m.y),
                                          static_cast<float>(m.right()), static_cast<float>(m.bottom())),
                             inverse);
  }
};

// [left, top, right, bottom] of a rectangle.
Json rectJson(const Rect& r);
// A rectangle from [l, t, r, b] of finite numbers, normalised; none otherwise.
std::optional<Rect> rectFromJson(const Json& value);
// A point from [x, y] of finite numbers; none otherwise.
std::optional<Point> pointFromJson(const Json& value);
// Far beyond any page: geometry placed farther off would be written into
// the page at positions MuPDF's single-precision numbers cannot hold.
inline constexpr double kMaxPageCoordinate = 1e6;
// The point, or every corner of the rectangle, lies within that reach.
bool withinPageReach(Point p);
bool withinPageReach(const Rect& r);
// Reads the page object and its space; false when the page tree breaks.
bool pageAt(fz_context* ctx, pdf_document* doc, int pageIndex, pdf_obj*& page, PageSpace& space);

}  // namespace zelk
