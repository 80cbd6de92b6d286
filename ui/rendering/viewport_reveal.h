#pragma once

#include <memory>
#include <optional>

#include "ui/rendering/render_box.h"
#include "ui/rendering/viewport_offset.h"

namespace ui {

// The nearest scrolling viewport around a target, and the scroll offsets at
// which the target would show at either edge of it along its axis. Not
// clamped to the scroll extents.
struct ViewportReveal {
  RenderBox* viewport = nullptr;
  std::shared_ptr<ViewportOffset> offset;
  // The target at the viewport's leading edge, and at its trailing edge.
  double leadingOffset = 0;
  double trailingOffset = 0;
  // The offset that shows the target whole moving the least from `pixels`
  // (for a target larger than the viewport: that fills the viewport with it).
  double nearestOffsetShowing(double pixels) const;
};

// None when the target is in no scrolling viewport or not laid out.
std::optional<ViewportReveal> findViewportReveal(const RenderBox& target);

// The scroll offset of the nearest scrolling viewport around `target` at
// which the target would show at `alignment` along the viewport's axis: 0 at
// the leading edge, 1 at the trailing edge, 0.5 centred.
std::optional<double> getOffsetToReveal(const RenderBox& target, double alignment);

}  // namespace ui
