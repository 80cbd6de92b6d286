/*
 * Checks how locale codes are normalised and compared, and which supported language is chosen for
 * a list of preferred locales. Two helpers turn underscore-separated texts into locales, so the
 * case tables can stay plain strings. The cases then go through the canonical-code functions or
 * resolveAppLocale, and the results are compared as locales or by their text form. The last test
 * joins the language menu to the same resolver, so a change to the supported list has to agree
 * with both.
 */
#include "l10n/locale_resolution.h"

#include <gtest/gtest.h>

#include "l10n/app_language.h"
#include "l10n/locale_codes.h"

namespace folivra {
namespace {

// Splits at underscores and passes each part on in the letter case given, which the mixed-case
// tests below depend on. Absent subtags are passed as empty strings, and an empty text still
// yields one empty part, so parts[0] exists.
ui::Locale parse(std::string_view text) {
  // "zh_Hant_TW", "zh_TW", "zh": a four-letter middle part is a script.
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('_', from)) != std::string_view::npos; from = at + 1) {
    parts.emplace_back(text.substr(from, at - from));
  }
  // The loop stores only parts that end at an underscore, so the last part, or a text without any,
  // is added here.
  parts.emplace_back(text.substr(from));
  std::string script = parts.size() > 1 && parts[1].size() == 4 ? parts[1] : "";
  // The second part is the country only if it was not taken as a script: "pt_BR" gives BR,
  // "zh_Hant_TW" takes TW from the third place, and "zh_Hant" leaves the country empty.
  std::string country = parts.size() > 1 && script.empty() ? parts[1] : parts.size() > 2 ? parts[2] : "";
  return ui::Locale::fromSubtags(parts[0], script, country);
}

std::vector<ui::Locale> parseList(std::initializer_list<std::string_view> texts) {
  std::vector<ui::Locale> locales;
  for (auto text : texts) locales.push_back(parse(text));
  return locales;
}

TEST(Locale, TextFormsJoinThePresentCodes) {
  EXPECT_EQ(ui::Locale::fromSubtags("zh", "Hant", "TW").toString(), "zh_Hant_TW");
  EXPECT_EQ(ui::Locale::fromSubtags("zh", "Hant", "TW").toLanguageTag(), "zh-Hant-TW");
  EXPECT_EQ(ui::Locale("pt", "BR").toString(), "pt_BR");
  EXPECT_EQ(ui::Locale("en").toLanguageTag(), "en");
  EXPECT_FALSE(ui::Locale("en").hasScript());
  EXPECT_NE(ui::Locale("en"), ui::Locale("en", "US"));  // an absent country equals only an absent one
}

TEST(LocaleCodes, DeprecatedCodesReadAsTheirReplacements) {
  struct Case {
    const char* code;
    const char* canonical;
  };
  // Codes without a replacement, the empty one included, come back unchanged. "no" stays "no"
  // here, although resolution further down picks "nb" for it.
  for (auto c : {Case{"iw", "he"}, Case{"in", "id"}, Case{"ji", "yi"}, Case{"jw", "jv"}, Case{"mo", "ro"},
                 Case{"kzj", "dtp"}, Case{"he", "he"}, Case{"no", "no"}, Case{"tl", "tl"}, Case{"", ""}}) {
    EXPECT_EQ(canonicalLanguageCode(c.code), c.canonical) << c.code;
  }
  for (auto c : {Case{"BU", "MM"}, Case{"DD", "DE"}, Case{"FX", "FR"}, Case{"TP", "TL"}, Case{"YD", "YE"},
                 Case{"ZR", "CD"}, Case{"TW", "TW"}, Case{"", ""}}) {
    EXPECT_EQ(canonicalCountryCode(c.code), c.canonical) << c.code;
  }
}

TEST(LocaleCodes, LocalesCompareByCanonicalCodes) {
  EXPECT_TRUE(sameLocale(parse("iw_IL"), parse("he_IL")));
  EXPECT_TRUE(sameLocale(parse("de_DD"), parse("de_DE")));
  // An absent script or country is not filled in with a likely one, so "zh" and "zh_Hant" stay
  // different locales.
  EXPECT_FALSE(sameLocale(parse("zh_Hant"), parse("zh")));
  EXPECT_FALSE(sameLocale(parse("en"), parse("en_US")));
  EXPECT_EQ(canonicalLocale(parse("iw_Hebr_IL")), parse("he_Hebr_IL"));
}

TEST(LocaleCodes, CodesReadInTheirCanonicalCaseWhateverTheyAreGiven) {
  struct Case {
    const char* given;
    const char* canonical;
  };
  // Case is put right and deprecated codes are replaced in one pass: "Iw_iL" becomes "he_IL" and
  // "de_dd" becomes "de_DE".
  for (auto c : {Case{"ZH_hant_tw", "zh_Hant_TW"}, Case{"EN", "en"}, Case{"Iw_iL", "he_IL"}, Case{"de_dd", "de_DE"},
                 Case{"sr_LATN_rs", "sr_Latn_RS"}, Case{"zh_Hant_TW", "zh_Hant_TW"}}) {
    EXPECT_EQ(canonicalLocale(parse(c.given)).toString(), c.canonical) << c.given;
  }
}

TEST(LocaleResolution, SupportedListIsInResolutionOrder) {
  std::vector<std::string> names;
  for (const auto& locale : supportedLocales()) names.push_back(locale.toString());
  // Comparing the whole vector makes a missing, added or moved entry fail, so a new language needs
  // its place here too.
  EXPECT_EQ(names, (std::vector<std::string>{"ar", "ca", "cs", "da", "de", "el",     "en", "es", "fi",
                                             "fr", "he", "hi", "hr", "hu", "id",     "it", "ja", "ko",
                                             "ms", "nb", "nl", "pl", "pt", "ro",     "ru", "sk", "sv",
                                             "th", "tr", "uk", "vi", "zh", "zh_Hant"}));
}

TEST(LocaleResolution, ChoosesFromPreferredLocales) {
  struct Case {
    std::initializer_list<std::string_view> preferred;
    const char* chosen;
  };
  // An explicit script outweighs the country: "zh_TW" gives "zh_Hant", but "zh_Hans_TW" gives
  // "zh". A later preference wins if it is supported as written: after "xx_YY", "fr" is chosen,
  // while "fr_FR" falls to English.
  const Case cases[] = {
      {{"zh_TW"}, "zh_Hant"},
      {{"zh_HK"}, "zh_Hant"},
      {{"zh_MO"}, "zh_Hant"},
      {{"zh_CN"}, "zh"},
      {{"zh_SG"}, "zh"},
      {{"zh"}, "zh"},
      {{"zh_Hans_TW"}, "zh"},
      {{"zh_Hant"}, "zh_Hant"},
      {{"zh_Hant", "en_US"}, "zh_Hant"},
      {{"no_NO"}, "nb"},
      {{"nn_NO"}, "en"},
      {{"nb"}, "nb"},
      {{"iw_IL"}, "he"},
      {{"he_IL"}, "he"},
      {{"in_ID"}, "id"},
      {{"mo_MD"}, "ro"},
      {{"fr_CA"}, "fr"},
      {{"de_CH", "fr_FR"}, "de"},
      {{"xx_YY", "fr_FR"}, "en"},
      {{"xx_YY", "fr"}, "fr"},
      {{"fr_FR", "fr_CA"}, "fr"},
      {{"en_GB", "de"}, "en"},
      {{}, "en"},
      {{"xx"}, "en"},
      // Codes in any letter case.
      {{"ZH_TW"}, "zh_Hant"},
      {{"zh_hant"}, "zh_Hant"},
      {{"ZH_HANT_hk"}, "zh_Hant"},
      {{"EN"}, "en"},
      {{"No_no"}, "nb"},
      {{"xx_YY", "FR"}, "fr"},
  };
  for (const auto& c : cases) {
    auto preferred = parseList(c.preferred);
    std::string label;
    for (auto text : c.preferred) label.append(text).append(" ");
    EXPECT_EQ(resolveAppLocale(preferred, supportedLocales()).toString(), c.chosen) << label;
  }
}

TEST(LocaleResolution, FallsBackToCountryThenFirstEntry) {
  // Lists without English, as another caller might hand in.
  auto supported = parseList({"fr", "pt_BR"});
  // No language matches "xx", so the shared country BR decides; with neither matching, the first
  // entry of the list is taken.
  EXPECT_EQ(resolveAppLocale(parseList({"xx_BR"}), supported), parse("pt_BR"));
  EXPECT_EQ(resolveAppLocale(parseList({"xx_YY"}), supported), parse("fr"));
  // An exact match further down the preferences beats a match by language alone higher up.
  EXPECT_EQ(resolveAppLocale(parseList({"pt_PT", "pt_BR"}), supported), parse("pt_BR"));
}

TEST(AppLanguages, MenuListsEveryLanguageByItsOwnName) {
  const auto& languages = appLanguages();
  // Stops the test on a wrong size, because the fixed positions read below would otherwise be out
  // of range or name another language.
  ASSERT_EQ(languages.size(), 33u);
  EXPECT_EQ(languages.front().name, "English");
  EXPECT_EQ(languages[9].name, "繁體中文");
  EXPECT_EQ(languages[9].locale, ui::Locale::fromSubtags("zh", "Hant"));
  EXPECT_EQ(languages[19].name, "עברית");
  EXPECT_EQ(languages.back().name, "Català");
  for (const auto& language : languages) {
    EXPECT_FALSE(language.locale.hasCountry()) << language.name;
    // Offers the entry as the only preference; it must resolve to itself, or choosing it would
    // bring up a different language.
    EXPECT_EQ(resolveAppLocale(std::span(&language.locale, 1), supportedLocales()), language.locale)
        << language.name;
  }
}

}  // namespace
}  // namespace folivra
