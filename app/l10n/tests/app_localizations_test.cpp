/*
 * Tests the path from a locale to shown text: the lookup and delegate, the text keys, the fallback
 * to English, the product-name marker and the widget scope that hands the object down. Several
 * cases run over every entry of `appLanguages`, so a new language is covered by them as soon as it
 * joins the table. Warnings are checked by swapping the process-wide sink for one that records
 * them.
 */
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "l10n/app_language.h"
#include "l10n/catalogue.h"
#include "l10n/language_classes.h"
#include "l10n/localization_log.h"
#include "ui/material/localizations.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace folivra {
namespace {

struct Warning {
  std::string tag;
  std::string message;
};

// Collects the texts' warnings for one test.
class WarningCapture {
 public:
  // The sink holds `this`, so the object must stay where it was made until its destructor takes
  // the sink out again.
  WarningCapture() {
    previous_ = setLocalizationWarningSink([this](std::string_view tag, std::string_view message) {
      warnings.push_back({std::string(tag), std::string(message)});
    });
  }
  // Puts the former sink back, so that a later warning isn't written into a destroyed object.
  ~WarningCapture() { setLocalizationWarningSink(std::move(previous_)); }

  std::vector<Warning> warnings;

 private:
  LocalizationWarningSink previous_;
};

TEST(AppLocalizationsLookup, MakesTheLanguageObjectOfTheLocale) {
  struct Case {
    ui::Locale locale;
    const char* className;
    const char* localeName;
  };
  // Each row pairs a requested locale with the class and locale it must yield; country codes drop
  // out, so "zh_Hant_TW" gives "zh_Hant".
  const Case cases[] = {
      {ui::Locale("en"), "AppLocalizationsEn", "en"},
      {ui::Locale::fromSubtags("zh", "Hant", "TW"), "AppLocalizationsZhHant", "zh_Hant"},
      {ui::Locale::fromSubtags("zh", "Hans"), "AppLocalizationsZh", "zh"},
      {ui::Locale("zh", "TW"), "AppLocalizationsZh", "zh"},  // the resolution adds the script, not the lookup
      {ui::Locale("iw", "IL"), "AppLocalizationsHe", "he"},
      {ui::Locale("nb", "NO"), "AppLocalizationsNb", "nb"},
      {ui::Locale::fromSubtags("ZH", "hant"), "AppLocalizationsZhHant", "zh_Hant"},
      {ui::Locale("EN", "us"), "AppLocalizationsEn", "en"},
  };
  for (const auto& c : cases) {
    auto localizations = lookupAppLocalizations(c.locale);
    EXPECT_EQ(localizations->className(), c.className) << c.locale.toString();
    EXPECT_EQ(localizations->localeName(), c.localeName) << c.locale.toString();
  }
  // The Traditional class must also be an `AppLocalizationsZh` by inheritance. The temporary
  // pointer lives until the end of the full expression, so the cast reads a live object.
  EXPECT_NE(
      dynamic_cast<AppLocalizationsZh*>(lookupAppLocalizations(ui::Locale::fromSubtags("zh", "Hant")).get()),
      nullptr);
}

TEST(AppLocalizationsLookup, EveryMenuLanguageLoadsItsOwnObject) {
  std::set<std::string_view> classNames;
  for (const auto& language : appLanguages()) {
    auto localizations = AppLocalizations::delegate.load(language.locale);
    ASSERT_NE(localizations, nullptr) << language.name;
    EXPECT_EQ(localizations->localeName(), language.locale.toString());
    classNames.insert(localizations->className());
  }
  // A set drops duplicates, so 33 names from the table's 33 rows means that no two rows share a
  // class.
  EXPECT_EQ(classNames.size(), 33u);
  auto first = AppLocalizations::delegate.load(ui::Locale("fr"));
  // `first` is still alive here, so the second object can't reuse its address and the comparison
  // is meaningful.
  EXPECT_NE(first, AppLocalizations::delegate.load(ui::Locale("fr")));  // a new object every time
}

TEST(AppLocalizationsLookup, UnsupportedLanguageIsAClearError) {
  try {
    lookupAppLocalizations(ui::Locale("xx", "YY"));
    FAIL() << "no error";
  } catch (const std::invalid_argument& error) {
    EXPECT_TRUE(std::string_view(error.what())
                    .starts_with("AppLocalizations.delegate failed to load unsupported locale \"xx_YY\"."))
        << error.what();
  }
}

TEST(AppLocalizationsDelegate, SupportsLanguagesRegardlessOfScriptAndCountry) {
  const auto& delegate = AppLocalizations::delegate;
  EXPECT_TRUE(delegate.isSupported(ui::Locale("iw", "IL")));
  EXPECT_TRUE(delegate.isSupported(ui::Locale::fromSubtags("zh", "Hant", "TW")));
  EXPECT_TRUE(delegate.isSupported(ui::Locale("FR")));
  EXPECT_FALSE(delegate.isSupported(ui::Locale::fromSubtags("sr", "Latn")));
  EXPECT_FALSE(delegate.isSupported(ui::Locale("nn")));
  EXPECT_FALSE(delegate.isSupported(ui::Locale("no")));  // only the resolution reads Norwegian as Bokmål
  EXPECT_FALSE(delegate.shouldReload(AppLocalizationsDelegate{}));
}

TEST(AppLocalizations, ArabicAndHebrewReadRightToLeft) {
  for (const auto& language : appLanguages()) {
    auto code = language.locale.languageCode();
    auto expected = code == "ar" || code == "he" ? ui::TextDirection::rtl : ui::TextDirection::ltr;
    EXPECT_EQ(lookupAppLocalizations(language.locale)->textDirection(), expected) << code;
  }
  EXPECT_EQ(textDirectionOf(ui::Locale("iw")), ui::TextDirection::rtl);
}

TEST(AppLocalizations, KeysAreInKeyMapOrder) {
  // The count changes when a key is added or removed, so this number must be updated together with
  // the key list.
  ASSERT_EQ(kTextKeyCount, 258u);
  EXPECT_EQ(textKeyName(allTextKeys().front()), "file");
  EXPECT_EQ(textKeyName(allTextKeys().back()), "debugPrintInternalStates");
  // "delete" and "or" are reserved words in C++, so the enumerators carry a trailing underscore
  // while the key strings don't.
  EXPECT_EQ(textKeyName(TextKey::delete_), "delete");
  EXPECT_EQ(textKeyName(TextKey::or_), "or");
  EXPECT_EQ(findTextKey("zoomIn"), TextKey::zoomIn);
}

TEST(AppLocalizations, GetStringEqualsTheGetterOfEveryKeyInEveryLanguage) {
  WarningCapture capture;
  for (const auto& language : appLanguages()) {
    auto texts = lookupAppLocalizations(language.locale);
// The included list expands this macro for its keys, turning each into a comparison of the lookup
// by string with the getter and a check that the text isn't empty.
#define FOLIVRA_TEXT_KEY(member, key)                       \
  EXPECT_EQ(texts->getString(key), texts->member()) << key; \
  EXPECT_FALSE(texts->member().empty()) << language.name << " " << key;
#include "l10n/text_keys.inc"
  }
  // An unknown key would have logged a warning, so an empty list shows that each key tried above
  // was found.
  EXPECT_TRUE(capture.warnings.empty());
}

TEST(AppLocalizations, UnknownKeyWarnsAndGivesEmptyText) {
  WarningCapture capture;
  auto english = lookupAppLocalizations(ui::Locale("en"));
  auto french = lookupAppLocalizations(ui::Locale("fr"));
  EXPECT_EQ(english->getString(""), "");
  EXPECT_EQ(english->getString("File"), "");            // keys are case-sensitive
  EXPECT_EQ(french->getString("savePromptTitle"), "");  // sentences are not in the key map
  // An assertion rather than an expectation, since the lines below index the vector and would read
  // past its end.
  ASSERT_EQ(capture.warnings.size(), 3u);
  EXPECT_EQ(capture.warnings[0].tag, "AppLocalizationsEn");
  EXPECT_EQ(capture.warnings[0].message, "[Localization] Not found: ");
  EXPECT_EQ(capture.warnings[1].message, "[Localization] Not found: File");
  EXPECT_EQ(capture.warnings[2].tag, "AppLocalizationsFr");
  EXPECT_EQ(capture.warnings[2].message, "[Localization] Not found: savePromptTitle");
}

TEST(AppLocalizations, MenusAndHomeModesFindTheirLabels) {
  auto english = lookupAppLocalizations(ui::Locale("en"));
  struct Case {
    const char* key;
    const char* text;
  };
  for (auto c : {Case{"newDoc", "New"}, Case{"edit", "Edit"}, Case{"theme", "Theme"},
                 Case{"batchToolLabel", "Batch Tools"}, Case{"go", "Go"}, Case{"merge", "Combine"},
                 Case{"home", "Home"}, Case{"delete", "Delete"}, Case{"or", "or"}}) {
    EXPECT_EQ(english->getString(c.key), c.text) << c.key;
  }
}

TEST(AppLocalizations, ProductNameReplacesEveryMarker) {
  auto english = lookupAppLocalizations(ui::Locale("en"));
  EXPECT_EQ(english->getString("aboutApp"), "About APP_NAME");
  EXPECT_EQ(withAppName(english->aboutApp()), "About Folivra");
  // Adjacent markers are replaced too, and a cut-off marker such as "APP_NAM" is left alone.
  EXPECT_EQ(withAppName("APP_NAME, APP_NAMEAPP_NAME"), "Folivra, FolivraFolivra");
  EXPECT_EQ(withAppName("APP_NAM"), "APP_NAM");
  EXPECT_EQ(english->quitApp(), "Quit APP_NAME");  // held with the marker
}

// A language whose translation has only begun.
class PartialLocalizations : public AppLocalizations {
 public:
  // Uses French only as a locale; the texts come from the catalogue passed in, which lets a test
  // leave most fields empty.
  explicit PartialLocalizations(const Catalogue& catalogue)
      : AppLocalizations("PartialLocalizations", ui::Locale("fr"), catalogue) {}
};

TEST(AppLocalizations, MissingTextsReadAsEnglish) {
  // Two of the short texts and one sentence are set; the sentence is held in the two pieces around
  // the file name, so "a.pdf" is inserted between them.
  static constexpr Catalogue partial{.texts = {.file = "Fichier", .or_ = "ou"},
                                     .theFileIsLocked = {"Le fichier « ", " » est verrouillé."}};
  PartialLocalizations texts(partial);
  EXPECT_EQ(texts.file(), "Fichier");
  EXPECT_EQ(texts.getString("or"), "ou");
  // Fields left unset fall back to English one by one, for getters, key lookups and sentences
  // alike.
  EXPECT_EQ(texts.view(), "View");
  EXPECT_EQ(texts.getString("zoomIn"), "Zoom In");
  EXPECT_EQ(texts.theFileIsLocked("a.pdf"), "Le fichier « a.pdf » est verrouillé.");
  EXPECT_EQ(texts.saveFailedTitle("a.pdf"), "The document \"a.pdf\" could not be saved.");
}

// A screen that reads the language object of its place in the tree.
ui::WidgetRef reader(std::string* localeName) {
  // The builder runs during the pump and writes through the pointer, so the string must outlive
  // the tester's use of this widget.
  return ui::Builder({.builder = [localeName](ui::BuildContext& context) -> ui::WidgetRef {
    *localeName = AppLocalizations::of(context).localeName();
    return ui::SizedBox({});
  }});
}

TEST(AppLocalizationsOf, GivesTheObjectOfTheScopeAbove) {
  ui::WidgetTester tester;
  std::string localeName;
  // The same tester is pumped twice, so the second round also checks that a changed locale
  // replaces the earlier object.
  for (const char* language : {"de", "fr"}) {
    tester.pumpWidget(ui::Localizations({
        .locale = ui::Locale(language),
        .delegates = {ui::LocalizationsDelegate::of<AppLocalizations>(AppLocalizations::delegate)},
        .child = reader(&localeName),
    }));
    EXPECT_EQ(localeName, language);
  }
}

TEST(AppLocalizationsOf, OutsideEveryScopeIsTheCallersFault) {
  // The whole scene is made inside the lambda because `EXPECT_DEATH` runs its statement in a child
  // process.
  const auto readOutside = [] {
    ui::WidgetTester tester;
    std::string localeName;
    tester.pumpWidget(reader(&localeName));
    return localeName;
  };
#ifdef NDEBUG
  // Builds without assertions carry on in English and log one warning; builds with them stop the
  // process instead.
  WarningCapture capture;
  EXPECT_EQ(readOutside(), "en");
  ASSERT_EQ(capture.warnings.size(), 1u);
  EXPECT_EQ(capture.warnings[0].message, "No localization scope above the context; the texts are English");
#else
  EXPECT_DEATH(readOutside(), "no localization scope above the context");
#endif
}

}  // namespace
}  // namespace folivra
