/*
 * Converts fitting types to and from their names through one table.
 */
#include "fitting_type.h"

#include <array>

namespace folivra {

namespace {
// Stands in the enumerators' order, since both functions cast between index and value: index 2 is
// fitWidth.
constexpr std::array<std::string_view, 4> kNames = {"none", "fitPage", "fitWidth", "fitHeight"};
}

std::string_view fittingTypeName(FittingType type) { return kNames[static_cast<std::size_t>(type)]; }

std::optional<FittingType> fittingTypeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<FittingType>(i);
  }
  return std::nullopt;
}

}  // namespace folivra
