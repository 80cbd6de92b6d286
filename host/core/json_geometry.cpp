/*
 * Translates between JSON number lists and the geometry types. The readers share ReadNumbers,
 * which checks the whole list before converting it, and the writers share PixelNumber, which picks
 * integer or floating point for each value.
 */
#include "host/core/json_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace gui {

using nlohmann::json;

namespace {

template <std::size_t N>
std::optional<std::array<double, N>> ReadNumbers(const json& value) {
  if (!value.is_array() || value.size() != N) return std::nullopt;
  // Checked up front because get<double>() throws on a non-number; a bad element gives nothing
  // instead of an exception.
  if (!std::all_of(value.begin(), value.end(), [](const json& number) { return number.is_number(); })) {
    return std::nullopt;
  }
  std::array<double, N> numbers;
  for (std::size_t i = 0; i < N; ++i) numbers[i] = value[i].get<double>();
  return numbers;
}

json PixelNumber(double value) {
  constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53
  // 800.0 is written as 800, while 800.5 stays a double. The limit also keeps infinity and values
  // too large for 64 bits away from the cast, which would be undefined for them; NaN fails the
  // first comparison.
  if (std::trunc(value) == value && std::fabs(value) <= kLargestExactInteger)
    return static_cast<std::int64_t>(value);
  return value;
}

}  // namespace

std::optional<Point> ReadPoint(const json& value) {
  const auto numbers = ReadNumbers<2>(value);
  if (!numbers) return std::nullopt;
  return Point{(*numbers)[0], (*numbers)[1]};
}

std::optional<Size> ReadSize(const json& value) {
  const auto numbers = ReadNumbers<2>(value);
  if (!numbers) return std::nullopt;
  return Size{(*numbers)[0], (*numbers)[1]};
}

std::optional<Rect> ReadRect(const json& value) {
  const auto numbers = ReadNumbers<4>(value);
  if (!numbers) return std::nullopt;
  return Rect{(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

json SizeJson(Size size) { return json::array({PixelNumber(size.width), PixelNumber(size.height)}); }

json RectJson(const Rect& rect) {
  return json::array(
      {PixelNumber(rect.x), PixelNumber(rect.y), PixelNumber(rect.width), PixelNumber(rect.height)});
}

}  // namespace gui
