#pragma once

#include <string>
#include <string_view>

#include "ui/foundation/locale.h"

namespace folivra {

// Deprecated language codes read as their preferred replacements ("iw" as
// "he", "in" as "id", retired three-letter codes as their successors).
std::string canonicalLanguageCode(std::string_view code);

// Retired country codes read as their successors ("BU" as "MM", "ZR" as "CD").
std::string canonicalCountryCode(std::string_view code);

// The locale with canonical language and country codes; the script is kept.
ui::Locale canonicalLocale(const ui::Locale& locale);

// Two locales name the same language when their canonical codes are equal.
bool sameLocale(const ui::Locale& a, const ui::Locale& b);

}  // namespace folivra
