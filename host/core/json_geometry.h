#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "host/os/geometry.h"

namespace gui {

// Points, sizes and rectangles as they travel in JSON: lists of exactly two or
// four numbers. Anything else reads as nothing.
std::optional<Point> ReadPoint(const nlohmann::json& value);
std::optional<Size> ReadSize(const nlohmann::json& value);
std::optional<Rect> ReadRect(const nlohmann::json& value);

// [width, height] and [x, y, width, height]; whole pixel values as integers.
nlohmann::json SizeJson(Size size);
nlohmann::json RectJson(const Rect& rect);

}  // namespace gui
