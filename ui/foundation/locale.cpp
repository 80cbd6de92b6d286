/*
 * Builds locales and renders them as text; both text forms share one joiner and differ only in the
 * separator.
 */
#include "ui/foundation/locale.h"

#include <utility>

namespace ui {
namespace {

std::string joinSubtags(const Locale& locale, char separator) {
  std::string text = locale.languageCode();
  for (const std::string* part : {&locale.scriptCode(), &locale.countryCode()}) {
    // An absent part adds no separator: "zh" without a script but with country "TW" gives "zh_TW",
    // not "zh__TW".
    if (!part->empty()) {
      text += separator;
      text += *part;
    }
  }
  return text;
}

}  // namespace

Locale::Locale(std::string languageCode, std::string countryCode)
    : languageCode_(std::move(languageCode)), countryCode_(std::move(countryCode)) {}

Locale Locale::fromSubtags(std::string languageCode, std::string scriptCode, std::string countryCode) {
  Locale locale(std::move(languageCode), std::move(countryCode));
  // The constructor takes no script, so it is set afterwards.
  locale.scriptCode_ = std::move(scriptCode);
  return locale;
}

std::string Locale::toString() const { return joinSubtags(*this, '_'); }

std::string Locale::toLanguageTag() const { return joinSubtags(*this, '-'); }

}  // namespace ui
