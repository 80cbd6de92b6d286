/*
 * Carries rectangles and points to and from JSON number lists. The writing side throws when a
 * value holds a NaN; the reading side reports it to Logger instead and falls back to a zero value.
 * Both readers take their numbers through numbersOf, which settles the list's shape before the NaN
 * check.
 */
#include "base/src/geometry_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/src/json_util.h"
#include "base/src/logger.h"
#include "base/src/stack_trace.h"
#include "base/src/text_util.h"

namespace folivra {
namespace {

using nlohmann::json;

// The first `count` items of a list of numbers, or none when the value is
// not such a list.
template <std::size_t count>
std::optional<std::array<double, count>> numbersOf(const json& value) {
  if (!value.is_array() || value.size() < count) return std::nullopt;
  std::array<double, count> numbers{};
  for (std::size_t i = 0; i < count; ++i) {
    auto number = jsonDouble(value[i]);
    // One item that is not a number, such as null, voids the whole list, so a half-read shape is
    // not returned.
    if (!number) return std::nullopt;
    numbers[i] = *number;
  }
  return numbers;
}

}  // namespace

RectHasNaNError::RectHasNaNError(const ui::Rect& rect) : std::runtime_error("rect: " + toString(rect)) {}

PointHasNaNError::PointHasNaNError(const ui::Offset& point)
    : std::runtime_error("x: " + formatNumber(point.dx) + ", y: " + formatNumber(point.dy)) {}

json rectToJson(const ui::Rect& rect) {
  if (rect.hasNaN()) throw RectHasNaNError(rect);
  return json::array({rect.left, rect.top, rect.right, rect.bottom});
}

ui::Rect rectFromJson(const json& value) {
  auto sides = numbersOf<4>(value);
  if (!sides) return {};
  ui::Rect rect{(*sides)[0], (*sides)[1], (*sides)[2], (*sides)[3]};
  // JSON text cannot hold a NaN, so one found here comes from a json value built in memory.
  if (rect.hasNaN()) {
    Logger::captureException(RectHasNaNError(rect), currentStackTrace());
    return {};
  }
  return rect;
}

json offsetToJson(const ui::Offset& point) {
  // An infinite coordinate passes here; jsonEncode refuses it when the text is written.
  if (std::isnan(point.dx) || std::isnan(point.dy)) throw PointHasNaNError(point);
  return json::array({point.dx, point.dy});
}

ui::Offset offsetFromJson(const json& value) {
  auto coordinates = numbersOf<2>(value);
  if (!coordinates) return {};
  ui::Offset point{(*coordinates)[0], (*coordinates)[1]};
  if (std::isnan(point.dx) || std::isnan(point.dy)) {
    Logger::captureException(PointHasNaNError(point), currentStackTrace());
    return {};
  }
  return point;
}

ui::Rect inflateV(const ui::Rect& rect, double d) {
  // The height grows by twice d: top 10 and bottom 20 with d 3 give 7 and 23.
  return {rect.left, rect.top - d, rect.right, rect.bottom + d};
}

std::string toString(const ui::Rect& rect) {
  return "Rect.fromLTRB(" + formatNumber(rect.left) + ", " + formatNumber(rect.top) + ", " +
         formatNumber(rect.right) + ", " + formatNumber(rect.bottom) + ")";
}

std::string toString(const ui::Offset& point) {
  return "Offset(" + formatNumber(point.dx) + ", " + formatNumber(point.dy) + ")";
}

}  // namespace folivra
