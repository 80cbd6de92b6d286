#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "fitting_type.h"
#include "ui/painting/geometry.h"

namespace folivra {

// What a document view keeps of its viewport between runs: in the saved
// tabs and in the file's extended attribute.
struct ViewportState {
  double zoom = 1.0;
  ui::Offset position;  // zoomed-document pixels
  FittingType fit = FittingType::none;
  bool twoUpView = false;
  std::int64_t mostVisiblePage = 0;

  // The state of a document without a saved one: the preferred zoom and
  // fitting, at the document's start.
  static ViewportState defaults();

  // {"zoom", "position", "fit", "twoUpView", "mostVisiblePage"}.
  nlohmann::json toJSON() const;
  // Never fails. Stored states are outside input: a zoom outside [0.1, 10]
  // reads as 1, a position outside x in [-1000, 1000], y in [-1000, 1000000]
  // as (0, 0), an unknown fitting as none (reported); a malformed position is
  // reported and leaves every field after the zoom at its default.
  static ViewportState fromJSON(const nlohmann::json& json);

  friend bool operator==(const ViewportState&, const ViewportState&) = default;
};

}  // namespace folivra
