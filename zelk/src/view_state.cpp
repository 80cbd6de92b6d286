#include "view_state.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zelk {

FrameGeometry frameGeometry(const ViewState& view, double documentWidth) {
  FrameGeometry g;
  g.pixelRatio = view.pixelRatio;
  g.zoom = view.zoom;
  g.pixelWidth = static_cast<int32_t>(std::lround(view.width * view.pixelRatio));
  g.pixelHeight = static_cast<int32_t>(std::lround(view.height * view.pixelRatio));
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
