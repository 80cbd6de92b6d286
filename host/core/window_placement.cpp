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

bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Moves a rectangle that no screen shows into the work area, keeping its size.
Rect IntoView(Rect rect, const PlacementRequest& request) {
  const bool visible = std::any_of(request.screenWorkAreas.begin(), request.screenWorkAreas.end(),
                                   [&](const Rect& screen) { return Overlaps(rect, screen); });
  if (visible) return rect;
  const Rect& area = request.workArea;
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
  if (rect.width < kMinimumSize.width || rect.height < kMinimumSize.height) {
    return {area.x + kFallbackOffset.x, area.y + kFallbackOffset.y, kDefaultSize.width, kDefaultSize.height};
  }
  return request.savedRect ? IntoView(rect, request) : rect;
}

}  // namespace gui
