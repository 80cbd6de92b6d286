#pragma once

#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ui/painting/geometry.h"

namespace folivra {

// A rectangle with a NaN side, which no message may carry.
class RectHasNaNError : public std::runtime_error {
 public:
  explicit RectHasNaNError(const ui::Rect& rect);
};

// A point with a NaN coordinate, which no message may carry.
class PointHasNaNError : public std::runtime_error {
 public:
  explicit PointHasNaNError(const ui::Offset& point);
};

// [left, top, right, bottom]; throws RectHasNaNError when a side is NaN.
nlohmann::json rectToJson(const ui::Rect& rect);

// The rectangle of a list of four numbers (more items are ignored). Anything
// else gives the zero rectangle; a NaN side also reports an error.
ui::Rect rectFromJson(const nlohmann::json& value);

// [x, y]; throws PointHasNaNError when a coordinate is NaN.
nlohmann::json offsetToJson(const ui::Offset& point);

// The point of a list of two numbers, with the same rules as rectFromJson.
ui::Offset offsetFromJson(const nlohmann::json& value);

// The rectangle grown by `d` above and below.
ui::Rect inflateV(const ui::Rect& rect, double d);

// Text forms for log lines and error messages.
std::string toString(const ui::Rect& rect);
std::string toString(const ui::Offset& point);

}  // namespace folivra
