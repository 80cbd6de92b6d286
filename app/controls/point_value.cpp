/*
 * Formats point values for display and reads typed font sizes back, refusing whatever is not
 * wholly a number within the limits.
 */
#include "controls/point_value.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/src/text_util.h"

namespace folivra {

std::string formatOneDecimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string formatPointValue(double value) { return formatOneDecimal(value) + " pt"; }

bool isAcceptableFontSize(double size) {
  return std::isfinite(size) && size >= kMinFontSize && size <= kMaxFontSize;
}

std::optional<double> parseFontSize(std::string_view text) {
  std::string_view digits = trim(text);
  // std::from_chars takes no leading plus sign, so one is dropped here: "+12" gives 12.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  double size = 0;
  // Parsing stops at the first character that does not fit: "12pt" ends at the p and is refused
  // below.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!isAcceptableFontSize(size)) return std::nullopt;
  return size;
}

}  // namespace folivra
