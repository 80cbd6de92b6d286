/*
 * Matches on the canonicalised language code alone, so region and script play no part in the
 * direction.
 */
#include "l10n/text_direction.h"

#include "l10n/locale_codes.h"

namespace folivra {

ui::TextDirection textDirectionOf(const ui::Locale& locale) {
  std::string language = canonicalLanguageCode(locale.languageCode());
  return language == "ar" || language == "he" ? ui::TextDirection::rtl : ui::TextDirection::ltr;
}

}  // namespace folivra
