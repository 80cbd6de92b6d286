#include "host/core/window_placement.h"

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

constexpr Size kDefaultSize{1000, 800};
constexpr Size kMinimumSize{800, 600};
constexpr Point kFallbackOffset{200, 100};
constexpr double kLargestShare = 0.8;  // of the work area
constexpr int kCascadeTries = 11;
constexpr double kCascadeStep = 100;
constexpr double kMinimumCascadeStep = 20;
// The band along a window's top edge where a move starts: a saved window is
// kept where it was only while this much of that band is on a screen.
constexpr double kTopBandHeight = 32;
constexpr double kTopBandGrip = 100;

// One axis of the cascade: the start of a window of `length` in [start, start + extent).
double CascadeAxis(double front, double length, double start, double extent, Random& random) {
  double position = start + (extent - length) * 0.5;
  if (length >= extent) return position;
  for (int attempt = 0; attempt < kCascadeTries; ++attempt) {
    const double side = random(100);
    const double step = random(kCascadeStep);
    position = side < 50 ? front + step : front - step;
    if (start < position && position + length < start + extent &&
        std::fabs(position - front) >= kMinimumCascadeStep) {
      break;
    }
  }
  return position;
}

// The width and height that two rectangles share (zero or less when apart).
Size Overlap(const Rect& a, const Rect& b) {
  return {std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x),
          std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y)};
}

double DistanceSquared(const Rect& a, const Rect& b) {
  const double dx = (a.x + a.width * 0.5) - (b.x + b.width * 0.5);
  const double dy = (a.y + a.height * 0.5) - (b.y + b.height * 0.5);
  return dx * dx + dy * dy;
}

// The work area of the screen that shows most of the rectangle, else of the
// nearest screen.
Rect ScreenOf(const Rect& rect, const PlacementRequest& request) {
  if (request.screenWorkAreas.empty()) return request.workArea;
  const Rect* best = nullptr;
  double bestShown = 0;
  for (const Rect& screen : request.screenWorkAreas) {
    const Size shared = Overlap(rect, screen);
    const double shown = shared.width > 0 && shared.height > 0 ? shared.width * shared.height : 0;
    if (shown > bestShown) best = &screen, bestShown = shown;
  }
  if (best) return *best;
  return *std::min_element(request.screenWorkAreas.begin(), request.screenWorkAreas.end(),
                           [&](const Rect& a, const Rect& b) { return DistanceSquared(rect, a) < DistanceSquared(rect, b); });
}

// Whether enough of the window's top band is on some screen to grab it.
bool TopBandReachable(const Rect& rect, const PlacementRequest& request) {
  const Rect band{rect.x, rect.y, rect.width, kTopBandHeight};
  const auto& screens = request.screenWorkAreas;
  const auto reachable = [&](const Rect& screen) {
    const Size shared = Overlap(band, screen);
    return shared.width >= std::min(kTopBandGrip, rect.width) && shared.height >= kTopBandHeight;
  };
  return screens.empty() ? reachable(request.workArea) : std::any_of(screens.begin(), screens.end(), reachable);
}

// Moves and shrinks the rectangle just enough to lie wholly in the work area.
Rect FitIntoWorkArea(Rect rect, const Rect& area) {
  rect.width = std::min(rect.width, area.width);
  rect.height = std::min(rect.height, area.height);
  rect.x = std::max(area.x, std::min(rect.x, area.x + area.width - rect.width));
  rect.y = std::max(area.y, std::min(rect.y, area.y + area.height - rect.height));
  return rect;
}

// A saved rectangle may come from another set of screens, another scale or
// be damaged: it keeps its place while its top band can be grabbed, and
// otherwise moves wholly onto the nearest screen. It is no smaller than the
// minimum unless its screen's work area is: along an axis where it would be
// larger than that area it takes the area's extent and place. One larger
// than its screen along either axis was saved on a larger screen, where its
// place meant something it does not here: all of it, the window buttons
// included, comes onto this screen.
Rect IntoView(Rect rect, const PlacementRequest& request) {
  const Rect area = ScreenOf(rect, request);
  rect.width = std::max(kMinimumSize.width, rect.width);
  rect.height = std::max(kMinimumSize.height, rect.height);
  const bool largerThanScreen = rect.width > area.width || rect.height > area.height;
  if (rect.width > area.width) rect.x = area.x, rect.width = area.width;
  if (rect.height > area.height) rect.y = area.y, rect.height = area.height;
  if (!largerThanScreen && TopBandReachable(rect, request)) return rect;
  rect.x = std::max(area.x, std::min(rect.x, area.x + area.width - rect.width));
  rect.y = std::max(area.y, std::min(rect.y, area.y + area.height - rect.height));
  return rect;
}

}  // namespace

Random::Random() : generator_(std::random_device{}()) {}

Random::Random(std::uint32_t seed) : generator_(seed) {}

double Random::operator()(double limit) {
  const std::uint64_t low = generator_() >> 11;  // the top 21 bits
  const std::uint64_t high = generator_();
  const std::uint64_t bits = (high << 21) | low;
  return std::ldexp(static_cast<double>(bits), -53) * limit;
}

Point Cascade(Point frontOrigin, Size size, const Rect& workArea, Random& random) {
  const double x = CascadeAxis(frontOrigin.x, size.width, workArea.x, workArea.width, random);
  const double y = CascadeAxis(frontOrigin.y, size.height, workArea.y, workArea.height, random);
  return {x, y};
}

Rect PlaceWindowRect(const PlacementRequest& request, Random& random) {
  const Rect& area = request.workArea;
  Rect rect;
  if (request.savedRect) {
    rect = *request.savedRect;
  } else {
    Size size = kDefaultSize;
    if (request.defaultSize && request.defaultSize->width > 0 && request.defaultSize->height > 0) {
      size = *request.defaultSize;
    }
    const bool centre = request.onlyWindow || !request.frontOrigin;
    Point origin;
    if (!centre) origin = Cascade(*request.frontOrigin, size, area, random);
    rect.width = std::min(area.width * kLargestShare, std::max(kMinimumSize.width, size.width));
    rect.height = std::min(area.height * kLargestShare, std::max(kMinimumSize.height, size.height));
    if (centre)
      origin = {area.x + (area.width - rect.width) * 0.5, area.y + (area.height - rect.height) * 0.5};
    rect.x = origin.x;
    rect.y = origin.y;
  }
  if (!(rect.width >= kMinimumSize.width && rect.height >= kMinimumSize.height) || !std::isfinite(rect.x) ||
      !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height)) {
    rect = {area.x + kFallbackOffset.x, area.y + kFallbackOffset.y, kDefaultSize.width, kDefaultSize.height};
  } else if (request.savedRect) {
    return IntoView(rect, request);
  }
  // A work area below 1000 by 750 (a small screen, or one with a panel) takes
  // the fallback, and a cascade whose tries all failed ends beyond the edge:
  // the window shows wholly on the work area, never partly off screen.
  return FitIntoWorkArea(rect, area);
}

}  // namespace gui
