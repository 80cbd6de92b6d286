/*
 * Compares the canonical language code alone, so the old code "iw" reads right to left like "he",
 * whatever script or country the locale carries.
 */
#include "l10n/reading_direction.h"

#include "l10n/locale_codes.h"

namespace folivra {

ReadingDirection readingDirectionOf(const ui::Locale& locale) {
  std::string language = canonicalLanguageCode(locale.languageCode());
  bool rightToLeft = language == "ar" || language == "he";
  return rightToLeft ? ReadingDirection::rightToLeft : ReadingDirection::leftToRight;
}

}  // namespace folivra
