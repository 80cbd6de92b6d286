/*
 * Binds every language class to its name, locale and catalogue, and holds the table through which
 * a locale becomes a language object. `findLanguage` reduces a locale to canonical codes and picks
 * a table row; `lookupAppLocalizations` calls that row's factory or throws, and the delegate
 * answers through the same two functions. The menu's list is built from the same table, so a
 * language added there appears in the menu and in the lookup at once. Only that list is kept: each
 * lookup constructs a new object that the caller owns.
 */
#include "l10n/language_classes.h"

#include <algorithm>
#include <stdexcept>

#include "l10n/app_language.h"
#include "l10n/catalogue.h"
#include "l10n/locale_codes.h"

namespace folivra {

// Each language class reads its own catalogue; its name tags its warnings.
AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations("AppLocalizationsEn", ui::Locale("en"), catalogues::en) {}
AppLocalizationsFr::AppLocalizationsFr()
    : AppLocalizations("AppLocalizationsFr", ui::Locale("fr"), catalogues::fr) {}
AppLocalizationsDe::AppLocalizationsDe()
    : AppLocalizations("AppLocalizationsDe", ui::Locale("de"), catalogues::de) {}
AppLocalizationsIt::AppLocalizationsIt()
    : AppLocalizations("AppLocalizationsIt", ui::Locale("it"), catalogues::it) {}
AppLocalizationsEs::AppLocalizationsEs()
    : AppLocalizations("AppLocalizationsEs", ui::Locale("es"), catalogues::es) {}
AppLocalizationsPt::AppLocalizationsPt()
    : AppLocalizations("AppLocalizationsPt", ui::Locale("pt"), catalogues::pt) {}
AppLocalizationsRu::AppLocalizationsRu()
    : AppLocalizations("AppLocalizationsRu", ui::Locale("ru"), catalogues::ru) {}
AppLocalizationsAr::AppLocalizationsAr()
    : AppLocalizations("AppLocalizationsAr", ui::Locale("ar"), catalogues::ar) {}
AppLocalizationsZh::AppLocalizationsZh()
    : AppLocalizations("AppLocalizationsZh", ui::Locale("zh"), catalogues::zh) {}
// Lets a Chinese variant reuse this class under its own name, locale and catalogue; without it a
// subclass could only construct the base with the plain "zh" catalogue.
AppLocalizationsZh::AppLocalizationsZh(std::string_view className, const ui::Locale& locale,
                                       const Catalogue& catalogue)
    : AppLocalizations(className, locale, catalogue) {}
// Deriving from `AppLocalizationsZh` makes the object count as Chinese in a `dynamic_cast`, yet
// its texts come from `zhHant` and its locale carries the script, "zh_Hant".
AppLocalizationsZhHant::AppLocalizationsZhHant()
    : AppLocalizationsZh("AppLocalizationsZhHant", ui::Locale::fromSubtags("zh", "Hant"),
                         catalogues::zhHant) {}
AppLocalizationsJa::AppLocalizationsJa()
    : AppLocalizations("AppLocalizationsJa", ui::Locale("ja"), catalogues::ja) {}
AppLocalizationsKo::AppLocalizationsKo()
    : AppLocalizations("AppLocalizationsKo", ui::Locale("ko"), catalogues::ko) {}
AppLocalizationsNl::AppLocalizationsNl()
    : AppLocalizations("AppLocalizationsNl", ui::Locale("nl"), catalogues::nl) {}
AppLocalizationsPl::AppLocalizationsPl()
    : AppLocalizations("AppLocalizationsPl", ui::Locale("pl"), catalogues::pl) {}
AppLocalizationsFi::AppLocalizationsFi()
    : AppLocalizations("AppLocalizationsFi", ui::Locale("fi"), catalogues::fi) {}
AppLocalizationsTr::AppLocalizationsTr()
    : AppLocalizations("AppLocalizationsTr", ui::Locale("tr"), catalogues::tr) {}
AppLocalizationsId::AppLocalizationsId()
    : AppLocalizations("AppLocalizationsId", ui::Locale("id"), catalogues::id) {}
AppLocalizationsUk::AppLocalizationsUk()
    : AppLocalizations("AppLocalizationsUk", ui::Locale("uk"), catalogues::uk) {}
AppLocalizationsVi::AppLocalizationsVi()
    : AppLocalizations("AppLocalizationsVi", ui::Locale("vi"), catalogues::vi) {}
AppLocalizationsHe::AppLocalizationsHe()
    : AppLocalizations("AppLocalizationsHe", ui::Locale("he"), catalogues::he) {}
AppLocalizationsTh::AppLocalizationsTh()
    : AppLocalizations("AppLocalizationsTh", ui::Locale("th"), catalogues::th) {}
AppLocalizationsSv::AppLocalizationsSv()
    : AppLocalizations("AppLocalizationsSv", ui::Locale("sv"), catalogues::sv) {}
AppLocalizationsDa::AppLocalizationsDa()
    : AppLocalizations("AppLocalizationsDa", ui::Locale("da"), catalogues::da) {}
AppLocalizationsEl::AppLocalizationsEl()
    : AppLocalizations("AppLocalizationsEl", ui::Locale("el"), catalogues::el) {}
AppLocalizationsRo::AppLocalizationsRo()
    : AppLocalizations("AppLocalizationsRo", ui::Locale("ro"), catalogues::ro) {}
AppLocalizationsNb::AppLocalizationsNb()
    : AppLocalizations("AppLocalizationsNb", ui::Locale("nb"), catalogues::nb) {}
AppLocalizationsCs::AppLocalizationsCs()
    : AppLocalizations("AppLocalizationsCs", ui::Locale("cs"), catalogues::cs) {}
AppLocalizationsMs::AppLocalizationsMs()
    : AppLocalizations("AppLocalizationsMs", ui::Locale("ms"), catalogues::ms) {}
AppLocalizationsHu::AppLocalizationsHu()
    : AppLocalizations("AppLocalizationsHu", ui::Locale("hu"), catalogues::hu) {}
AppLocalizationsHr::AppLocalizationsHr()
    : AppLocalizations("AppLocalizationsHr", ui::Locale("hr"), catalogues::hr) {}
AppLocalizationsSk::AppLocalizationsSk()
    : AppLocalizations("AppLocalizationsSk", ui::Locale("sk"), catalogues::sk) {}
AppLocalizationsHi::AppLocalizationsHi()
    : AppLocalizations("AppLocalizationsHi", ui::Locale("hi"), catalogues::hi) {}
AppLocalizationsCa::AppLocalizationsCa()
    : AppLocalizations("AppLocalizationsCa", ui::Locale("ca"), catalogues::ca) {}

namespace {

// Gives every language a factory of one signature, so the table can hold plain function pointers;
// each instantiation needs a default constructor in `Language`.
template <class Language>
std::unique_ptr<AppLocalizations> make() {
  return std::make_unique<Language>();
}

// One row per language object. The views must point at storage that outlives the table, as the
// string literals below do, and members this simple let the table be `constexpr`, ready before any
// static initialiser runs.
struct LanguageEntry {
  std::string_view ownName;
  std::string_view languageCode;
  std::string_view scriptCode;
  // A factory rather than an object, so no language is constructed until a lookup asks for it.
  std::unique_ptr<AppLocalizations> (*make)();
};

// In the language menu's order; the resolution sorts its own list from these.
constexpr LanguageEntry kLanguages[] = {
    {"English", "en", "", make<AppLocalizationsEn>},
    {"Français", "fr", "", make<AppLocalizationsFr>},
    {"Deutsch", "de", "", make<AppLocalizationsDe>},
    {"Italiano", "it", "", make<AppLocalizationsIt>},
    {"Español", "es", "", make<AppLocalizationsEs>},
    {"Português", "pt", "", make<AppLocalizationsPt>},
    {"Русский", "ru", "", make<AppLocalizationsRu>},
    {"العربية", "ar", "", make<AppLocalizationsAr>},
    {"简体中文", "zh", "", make<AppLocalizationsZh>},
    {"繁體中文", "zh", "Hant", make<AppLocalizationsZhHant>},
    {"日本語", "ja", "", make<AppLocalizationsJa>},
    {"한국어", "ko", "", make<AppLocalizationsKo>},
    {"Nederlands", "nl", "", make<AppLocalizationsNl>},
    {"Polski", "pl", "", make<AppLocalizationsPl>},
    {"Suomi", "fi", "", make<AppLocalizationsFi>},
    {"Türkçe", "tr", "", make<AppLocalizationsTr>},
    {"Bahasa Indonesia", "id", "", make<AppLocalizationsId>},
    {"Українська", "uk", "", make<AppLocalizationsUk>},
    {"Tiếng Việt", "vi", "", make<AppLocalizationsVi>},
    {"עברית", "he", "", make<AppLocalizationsHe>},
    {"ไทย", "th", "", make<AppLocalizationsTh>},
    {"Svenska", "sv", "", make<AppLocalizationsSv>},
    {"Dansk", "da", "", make<AppLocalizationsDa>},
    {"Ελληνικά", "el", "", make<AppLocalizationsEl>},
    {"Română", "ro", "", make<AppLocalizationsRo>},
    {"Norsk bokmål", "nb", "", make<AppLocalizationsNb>},
    {"Čeština", "cs", "", make<AppLocalizationsCs>},
    {"Bahasa Melayu", "ms", "", make<AppLocalizationsMs>},
    {"Magyar", "hu", "", make<AppLocalizationsHu>},
    {"Hrvatski", "hr", "", make<AppLocalizationsHr>},
    {"Slovenčina", "sk", "", make<AppLocalizationsSk>},
    {"हिन्दी", "hi", "", make<AppLocalizationsHi>},
    {"Català", "ca", "", make<AppLocalizationsCa>},
};

// Returns a row of the static table, valid for the whole run, or null when no row fits. The
// country is never compared: "iw_IL" becomes "he_IL" and finds the "he" row.
const LanguageEntry* findLanguage(const ui::Locale& locale) {
  ui::Locale canonical = canonicalLocale(locale);
  // A script counts only here. "zh_Hans" and "fr_Latn" are looked up with an empty script and find
  // the plain "zh" and "fr" rows, whereas comparing the script as given would find none.
  bool traditionalChinese = canonical.languageCode() == "zh" && canonical.scriptCode() == "Hant";
  auto found = std::ranges::find_if(kLanguages, [&](const LanguageEntry& entry) {
    // Both codes are needed, since two rows have "zh"; on the language alone the search would stop
    // at Simplified Chinese, which comes first.
    return entry.languageCode == canonical.languageCode() &&
           entry.scriptCode == (traditionalChinese ? "Hant" : "");
  });
  return found == std::end(kLanguages) ? nullptr : found;
}

}  // namespace

// Built on the first call and shared afterwards; the initialisation of a local static is
// thread-safe, and the reference stays valid until the program's static objects are destroyed.
const std::vector<AppLanguage>& appLanguages() {
  static const std::vector<AppLanguage> languages = [] {
    std::vector<AppLanguage> list;
    for (const LanguageEntry& entry : kLanguages) {
      // An empty script gives a locale of the language alone, so the French row reads "fr" and the
      // Traditional Chinese row "zh_Hant".
      list.push_back({entry.ownName, ui::Locale::fromSubtags(std::string(entry.languageCode),
                                                             std::string(entry.scriptCode))});
    }
    return list;
  }();
  return languages;
}

// Gives a non-null object or throws, so callers need no null check. Norwegian as "no" throws here,
// because only the resolution turns it into "nb".
std::unique_ptr<AppLocalizations> lookupAppLocalizations(const ui::Locale& locale) {
  if (const LanguageEntry* entry = findLanguage(locale)) return entry->make();
  throw std::invalid_argument("AppLocalizations.delegate failed to load unsupported locale \"" +
                              locale.toString() +
                              "\". This is likely a fault of the generated localization code; "
                              "please report it.");
}

// Asks with the language code alone, which drops script and country. That agrees with `load`:
// every language has a row with an empty script, and "zh" with "Hant" has one too, so a locale
// accepted here is also found there.
bool AppLocalizationsDelegate::isSupported(const ui::Locale& locale) const {
  return findLanguage(ui::Locale(locale.languageCode())) != nullptr;
}

std::unique_ptr<AppLocalizations> AppLocalizationsDelegate::load(const ui::Locale& locale) const {
  return lookupAppLocalizations(locale);
}

}  // namespace folivra
