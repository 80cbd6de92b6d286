#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folivra {

// How a document's viewport fits its pages into the view.
enum class FittingType { none, fitPage, fitWidth, fitHeight };

// "none", "fitPage", "fitWidth", "fitHeight": the stored names.
std::string_view fittingTypeName(FittingType type);
// The type of that exact name; none for any other text.
std::optional<FittingType> fittingTypeFromName(std::string_view name);

}  // namespace folivra
