/*
 * Works out from offsets, extents and window coordinates where a list should scroll to or by what
 * signed step, giving none when there is nothing to move.
 */
#include "controls/container_views/scroll_into_view.h"

#include <algorithm>
#include <cmath>

namespace folivra {

bool RowInViewport::isOnScreen() const {
  // Clamping to the extents lets a row count as visible when the list can scroll no further toward
  // it.
  return std::min(maxScrollExtent, trail()) <= pixels && pixels <= std::max(minScrollExtent, lead());
}

std::optional<double> RowInViewport::scrollTarget() const {
  if (isOnScreen()) return std::nullopt;
  double lo = std::max(minScrollExtent, lead() - kScrollIntoViewMargin);
  double hi = std::min(maxScrollExtent, trail() + kScrollIntoViewMargin);
  // With a viewport from 0 to 100 at offset 0, a row at 120 to 140 has trail 40, so the target is
  // 50, extents permitting, and the row then ends at 90.
  return pixels < hi ? hi : lo;
}

std::optional<double> sidewaysWheelStep(const ui::ScrollMetrics& metrics, ui::Offset scrollDelta) {
  const double delta = scrollDelta.dy;
  if (scrollDelta.dx != 0 || delta == 0 || !std::isfinite(delta)) return std::nullopt;
  const double low = metrics.minScrollExtent, high = metrics.maxScrollExtent, pixels = metrics.pixels;
  // The clamp below needs ordered bounds, and a NaN would slip through the end checks.
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(pixels) || !(low < high)) return std::nullopt;
  if ((delta > 0 && pixels >= high) || (delta < 0 && pixels <= low)) return std::nullopt;
  return std::clamp(pixels + delta, low, high) - pixels;
}

std::optional<double> edgeScrollStep(const ui::ScrollMetrics& metrics, double viewportStart,
                                     double viewportEnd, double pointer) {
  const double low = metrics.minScrollExtent, high = metrics.maxScrollExtent, pixels = metrics.pixels;
  if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(pixels) || !std::isfinite(pointer) ||
      !(low < high) || !(viewportStart < viewportEnd))
    return std::nullopt;
  const double band = std::min(kEdgeScrollBand, (viewportEnd - viewportStart) / 4);
  double delta = 0;
  if (pointer < viewportStart + band) {
    delta = -kEdgeScrollStep;
  } else if (pointer > viewportEnd - band) {
    delta = kEdgeScrollStep;
  } else {
    return std::nullopt;
  }
  if ((delta > 0 && pixels >= high) || (delta < 0 && pixels <= low)) return std::nullopt;
  // At offset 90 with a maximum of 100, a step of 24 is cut to 10.
  return std::clamp(pixels + delta, low, high) - pixels;
}

}  // namespace folivra
