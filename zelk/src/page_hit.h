#pragma once

namespace zelk {

struct Point {
  double x = 0;
  double y = 0;
};

// What lies under a pointer position.
struct PageHit {
  enum class Kind { nothing, text, link, widget };

  int pageIndex = -1;  // -1: over no page
  Point point;         // page space, document units
  // The same point in MuPDF's page coordinates (points from the top-left
  // corner of the page after its rotation): what fz_ and pdf_ bounds use.
  Point pagePoint;
  Kind kind = Kind::nothing;
  int widgetType = 0;  // MuPDF's pdf_widget_type, when over a widget
  int linkIndex = -1;  // into the page's links, when over a link

  bool onPage() const { return pageIndex >= 0; }
};

}  // namespace zelk
