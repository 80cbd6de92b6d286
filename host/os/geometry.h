#pragma once

namespace gui {

// Points, sizes and rectangles in screen pixels, as the window system gives them.
struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  Point origin() const { return {x, y}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace gui
