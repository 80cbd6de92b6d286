/*
 * Picks the locale to show by trying each normalised preference against the supported locales,
 * from an exact match down to script, country and language. A match on language alone may be held
 * back for one round so that the next preference can offer a closer one. Matches are made on
 * canonical copies, so the result carries canonical codes. "en" is appended as the last
 * preference, and the first supported locale or plain "en" ends the search.
 */
#include "l10n/locale_resolution.h"

#include <algorithm>
#include <optional>

#include "l10n/app_language.h"
#include "l10n/locale_codes.h"

namespace folivra {
namespace {

bool hasTraditionalChineseRegion(const ui::Locale& locale) {
  const std::string& country = locale.countryCode();
  return country == "TW" || country == "HK" || country == "MO";
}

// Finds the first supported locale that matches; several may share a language.
class SupportedIndex {
 public:
  // Keeps the given order, which decides between several matches: for "zh" the language match
  // finds "zh" before "zh_Hant" only because `supportedLocales` is sorted so.
  explicit SupportedIndex(std::span<const ui::Locale> supported) {
    for (const ui::Locale& locale : supported) locales_.push_back(canonicalLocale(locale));
  }

  template <class Matches>
  std::optional<ui::Locale> first(Matches matches) const {
    auto found = std::ranges::find_if(locales_, matches);
    if (found == locales_.end()) return std::nullopt;
    return *found;
  }

  std::optional<ui::Locale> firstOrNothing() const {
    if (locales_.empty()) return std::nullopt;
    return locales_.front();
  }

 private:
  std::vector<ui::Locale> locales_;
};

}  // namespace

const std::vector<ui::Locale>& supportedLocales() {
  static const std::vector<ui::Locale> locales = [] {
    std::vector<ui::Locale> list;
    for (const AppLanguage& language : appLanguages()) list.push_back(language.locale);
    std::ranges::sort(list);  // "zh" sorts before "zh_Hant"
    return list;
  }();
  return locales;
}

ui::Locale normalizePreferredLocale(const ui::Locale& locale) {
  ui::Locale canonical = canonicalLocale(locale);
  std::string language = canonical.languageCode() == "no" ? "nb" : canonical.languageCode();
  std::string script = canonical.scriptCode();
  // An explicit script is kept, so "zh_Hans_HK" stays Simplified, while "zh_TW" becomes
  // "zh_Hant_TW" and later matches "zh_Hant" by script.
  if (language == "zh" && script.empty() && hasTraditionalChineseRegion(canonical)) script = "Hant";
  return ui::Locale::fromSubtags(std::move(language), std::move(script), canonical.countryCode());
}

ui::Locale resolveAppLocale(std::span<const ui::Locale> preferred, std::span<const ui::Locale> supported) {
  std::vector<ui::Locale> candidates;
  for (const ui::Locale& locale : preferred) candidates.push_back(normalizePreferredLocale(locale));
  candidates.push_back(ui::Locale("en"));  // the last resort

  const SupportedIndex index(supported);
  std::optional<ui::Locale> languageMatch;
  std::optional<ui::Locale> countryMatch;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const ui::Locale& wanted = candidates[i];
    const std::string& language = wanted.languageCode();
    if (auto exact = index.first([&](const ui::Locale& s) { return s == wanted; })) return *exact;
    if (wanted.hasScript()) {
      if (auto match = index.first([&](const ui::Locale& s) {
            return s.languageCode() == language && s.scriptCode() == wanted.scriptCode();
          })) {
        return *match;
      }
    }
    if (wanted.hasCountry()) {
      if (auto match = index.first([&](const ui::Locale& s) {
            return s.languageCode() == language && s.countryCode() == wanted.countryCode();
          })) {
        return *match;
      }
    }
    // Reached when this preference has no exact, script or country match; the language match held
    // from an earlier one then wins.
    if (languageMatch) return *languageMatch;
    if (auto match = index.first([&](const ui::Locale& s) { return s.languageCode() == language; })) {
      languageMatch = match;
      // The first preference wins on its language alone unless the next one
      // refines that same language.
      bool nextSharesLanguage = i + 1 < candidates.size() && candidates[i + 1].languageCode() == language;
      if (i == 0 && !nextSharesLanguage) return *match;
    }
    // Kept only as a fallback after the loop, for a list in which no language matched.
    if (!countryMatch && wanted.hasCountry()) {
      countryMatch =
          index.first([&](const ui::Locale& s) { return s.countryCode() == wanted.countryCode(); });
    }
  }
  if (languageMatch) return *languageMatch;
  if (countryMatch) return *countryMatch;
  // With an empty supported list the result is still "en".
  return index.firstOrNothing().value_or(ui::Locale("en"));
}

}  // namespace folivra
