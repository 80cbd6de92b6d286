/*
 * Brings language, script and country codes into one canonical spelling, so that locales written
 * differently can be compared. Each code gets its letter case first and is then, for languages and
 * countries, looked up in a map of replacements. The language map is built once from five fixed
 * pairs and ICU's alias data; if that data can't be read, the fixed pairs still apply.
 */
#include "l10n/locale_codes.h"

#include <unicode/ures.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace folivra {
namespace {

using CodeMap = std::unordered_map<std::string, std::string>;

struct ResourceCloser {
  void operator()(UResourceBundle* bundle) const { ures_close(bundle); }
};
using Resource = std::unique_ptr<UResourceBundle, ResourceCloser>;

bool isLanguageSubtag(std::string_view code) {
  return code.size() >= 2 && code.size() <= 3 &&
         std::ranges::all_of(code, [](char c) { return c >= 'a' && c <= 'z'; });
}

// A missing or non-string field gives an empty string, which fails the checks in the caller
// instead of stopping the walk. The local status keeps such a failure from reaching the loop's
// own.
std::string stringField(UResourceBundle* entry, const char* key) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  const UChar* text = ures_getStringByKey(entry, key, &length, &status);
  if (U_FAILURE(status)) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  u_UCharsToChars(text, out.data(), length);  // alias data is ASCII
  return out;
}

// The replacements of deprecated language subtags, from ICU's alias data
// (entries marked "deprecated" that map one plain subtag to another).
void addDeprecatedLanguagesFromIcu(CodeMap& map) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls do nothing once the status holds a failure, so the three opens can run in a row and
  // be checked once below.
  Resource metadata(ures_openDirect(nullptr, "metadata", &status));
  Resource aliases(ures_getByKey(metadata.get(), "alias", nullptr, &status));
  Resource languages(ures_getByKey(aliases.get(), "language", nullptr, &status));
  if (U_FAILURE(status)) return;
  while (ures_hasNext(languages.get())) {
    Resource entry(ures_getNextResource(languages.get(), nullptr, &status));
    if (U_FAILURE(status)) return;
    std::string code = ures_getKey(entry.get());
    std::string replacement = stringField(entry.get(), "replacement");
    if (stringField(entry.get(), "reason") == "deprecated" && isLanguageSubtag(code) &&
        isLanguageSubtag(replacement)) {
      // `emplace` keeps an entry already present, so the fixed pairs win over ICU's.
      map.emplace(std::move(code), std::move(replacement));
    }
  }
}

const CodeMap& deprecatedLanguages() {
  static const CodeMap map = [] {
    // The well-known two-letter replacements hold even without ICU's data.
    CodeMap codes{{"in", "id"}, {"iw", "he"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}};
    addDeprecatedLanguagesFromIcu(codes);
    return codes;
  }();
  return map;
}

// Looks up once and doesn't follow chains; a code without an entry comes back unchanged.
std::string replaced(const CodeMap& map, std::string code) {
  auto found = map.find(code);
  return found == map.end() ? code : found->second;
}

// Codes are case-insensitive; the canonical forms are "zh", "Hant" and "TW".
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The first letter and the rest get their own conversions: "HANT" with upper then lower gives
// "Hant". Bytes outside A–Z and a–z stay as they are.
std::string withCase(std::string_view code, char (*first)(char), char (*rest)(char)) {
  std::string out(code);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = i == 0 ? first(out[i]) : rest(out[i]);
  return out;
}

}  // namespace

// The map's keys are lower case, so the case is folded before the lookup: "IW" becomes "iw", then
// "he".
std::string canonicalLanguageCode(std::string_view code) { return replaced(deprecatedLanguages(), withCase(code, lowerAscii, lowerAscii)); }

std::string canonicalCountryCode(std::string_view code) {
  static const CodeMap retired{{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                               {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  return replaced(retired, withCase(code, upperAscii, upperAscii));
}

std::string canonicalScriptCode(std::string_view code) { return withCase(code, upperAscii, lowerAscii); }

ui::Locale canonicalLocale(const ui::Locale& locale) {
  return ui::Locale::fromSubtags(canonicalLanguageCode(locale.languageCode()), canonicalScriptCode(locale.scriptCode()),
                                 canonicalCountryCode(locale.countryCode()));
}

bool sameLocale(const ui::Locale& a, const ui::Locale& b) { return canonicalLocale(a) == canonicalLocale(b); }

}  // namespace folivra
