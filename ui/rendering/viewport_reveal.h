#pragma once

#include <optional>

#include "ui/rendering/render_box.h"

namespace ui {

// The scroll offset of the nearest scrolling viewport around `target` at
// which the target would show at `alignment` along the viewport's axis: 0 at
// the leading edge, 1 at the trailing edge, 0.5 centred. Not clamped to the
// scroll extents; none when the target is in no scrolling viewport or not
// laid out.
std::optional<double> getOffsetToReveal(const RenderBox& target, double alignment);

}  // namespace ui
