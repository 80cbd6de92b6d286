#pragma once

#include <optional>
#include <string>

#include "base/src/native_message.h"
#include "ui/painting/geometry.h"

namespace folivra {

// The metrics of one frame the engine rendered: its zoom, the zoomed
// document point at the view's top-left corner, and the room that centres a
// small document.
struct ViewportFrame {
  double zoom = 1;
  ui::Offset position;
  ui::Offset space;

  // From a "/Frame" message: none unless "pixelRatio", "zoom", "x" and "y"
  // are finite numbers and "extra" is an object. A space that is missing or
  // no finite number reads as 0.
  static std::optional<ViewportFrame> decode(const NativeMessage& message);

  // "Offset(1, 2) | 1.5 | Offset(3, 0)".
  std::string toString() const;

  friend bool operator==(const ViewportFrame&, const ViewportFrame&) = default;
};

}  // namespace folivra
