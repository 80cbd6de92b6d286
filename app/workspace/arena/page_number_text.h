#pragma once

#include <optional>
#include <string_view>

namespace folivra {

// The page number typed into a page field: decimal digits with an optional
// "+" or "-" in front. Numbers too long for an int are no number, so they
// never wrap round to a page that exists.
std::optional<int> parsePageNumber(std::string_view text);

}  // namespace folivra
