#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "host/os/geometry.h"

namespace gui {

// The process's random numbers for cascading new windows.
class Random {
 public:
  // Seeded once from the system's random device.
  Random();
  explicit Random(std::uint32_t seed);

  // Uniform in [0, limit), with the 53 bits of two successive draws.
  double operator()(double limit);

 private:
  std::mt19937 generator_;
};

// What decides where a new window goes. Work areas are in screen pixels.
struct PlacementRequest {
  Rect workArea;                      // of the screen nearest to the window
  std::vector<Rect> screenWorkAreas;  // of every screen
  std::optional<Rect> savedRect;      // the rectangle the window had when it closed
  std::optional<Size> defaultSize;    // the size of the window that closed last
  bool onlyWindow = true;
  std::optional<Point> frontOrigin;  // of the front window, to cascade from
};

// The rectangle of a new window: a saved rectangle as it was while its top band
// can be grabbed on a screen, else moved wholly onto the nearest screen; one
// larger than its screen's work area takes the area's extent and place along
// that axis and is moved wholly onto it; without one the default size, centred on the work
// area for the only window and cascaded from the front window for others,
// clamped to the work area. Anything smaller than 800 by 600 becomes a
// 1000 by 800 window near the work area's corner. Every result but a saved
// rectangle kept as above ends wholly inside the work area, moved and shrunk
// as little as that takes.
Rect PlaceWindowRect(const PlacementRequest& request, Random& random);

// The cascaded origin of a window of that size: a random step of 20 to 100
// pixels from the front window's origin that keeps it inside the work area;
// centred along an axis where the window does not fit.
Point Cascade(Point frontOrigin, Size size, const Rect& workArea, Random& random);

}  // namespace gui
