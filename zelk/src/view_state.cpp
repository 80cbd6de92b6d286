#include "view_state.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zelk {
namespace {

// Device pixels per side of a frame at most: beyond this a frame would take
// gigabytes.
constexpr double kMaxFramePixels = 8192;

// A view side in whole device pixels; at least one for a side that has a
// length at all.
int32_t devicePixels(double length, double pixelRatio) {
  if (length <= 0) return 0;
  return static_cast<int32_t>(std::clamp(std::round(length * pixelRatio), 1.0, kMaxFramePixels));
}

}  // namespace

FrameGeometry frameGeometry(const ViewState& view, double documentWidth) {
  FrameGeometry g;
  // A view too large for a frame at its pixel ratio gets a frame of a lower
  // ratio that still covers all of it: the host stretches a frame over the
  // whole view, and the metrics name the ratio used.
  const double longest = std::max(view.width, view.height);
  g.pixelRatio = longest * view.pixelRatio > kMaxFramePixels ? kMaxFramePixels / longest : view.pixelRatio;
  g.zoom = view.zoom;
  g.pixelWidth = devicePixels(view.width, g.pixelRatio);
  g.pixelHeight = devicePixels(view.height, g.pixelRatio);
  g.spaceLeft = std::max(0.0, (view.width - documentWidth * view.zoom) / 2);
  g.spaceTop = 0;
  g.x = view.xOffset - g.spaceLeft;
  g.y = view.yOffset - g.spaceTop;
  g.transforming = view.pinchPhase >= 1 && view.pinchPhase <= 3;
  return g;
}

std::string frameMetricsText(const FrameGeometry& g) {
  nlohmann::ordered_json metrics = {
      {"_name", "/Frame"},
      {"pixelRatio", g.pixelRatio},
      {"zoom", g.zoom},
      {"x", g.x},
      {"y", g.y},
      {"extra", {{"transforming", g.transforming}, {"spaceLeft", g.spaceLeft}, {"spaceTop", g.spaceTop}}},
  };
  return metrics.dump();
}

}  // namespace zelk
