// The texts of the code outside the screens (menus, prompts, tab titles):
// the same language as the screens, from a stored choice or the system's
// languages, whatever the stored value holds.

#include "pdf/src/app_texts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "home/home_tab.h"
#include "l10n/app_localizations.h"
#include "native_menu_data.h"
#include "tests/support/app_fixture.h"
#include "ui/services/system_locales.h"

namespace folivra {
namespace {

using nlohmann::json;

// Starts a window from a given stored locale and a given system language list, then reads back the
// language the texts use. The system list is process-wide, so the fixture keeps the list it found
// and puts it back at the end.
class AppTextsTest : public testing::AppFixture {
 protected:
  ~AppTextsTest() override { ui::SystemLocales::instance().setLocales(systemLocales_); }

  // The system list is set before the window starts, so the start already sees it, and the name is
  // read before the window is dropped. A null storedLocale is still written, as a "locale" key
  // holding null.
  std::string languageWith(json storedLocale, std::vector<ui::Locale> system) {
    ui::SystemLocales::instance().setLocales(std::move(system));
    startWindow(json{{"prefs", {{"locale", std::move(storedLocale)}}}});
    std::string name = currentAppLocalizations()->localeName();
    dropWindow();
    return name;
  }

 private:
  // Read while the fixture is built, before a test body can replace the list.
  std::vector<ui::Locale> systemLocales_ = ui::SystemLocales::instance().locales();
};

TEST_F(AppTextsTest, TheStoredChoiceElseTheSystemsLanguagesPickTheLanguage) {
  struct Case {
    json stored;
    std::vector<ui::Locale> system;
    const char* language;
  };
  // An unsupported system language is passed over for the next one: xx_YY, then de, gives "de". A
  // stored choice stops the search instead, so xx gives "en" although the system offers fr.
  const Case cases[] = {
      {{{"language", "zh"}, {"country", "TW"}}, {}, "zh_Hant"},
      {{{"language", "ZH"}, {"country", "tw"}}, {}, "zh_Hant"},
      {{{"language", "no"}}, {}, "nb"},
      {{{"language", "xx"}}, {ui::Locale("fr")}, "en"},  // a stored choice wins, even unsupported
      {nullptr, {ui::Locale("fr", "CA")}, "fr"},
      {nullptr, {ui::Locale("xx", "YY"), ui::Locale("de")}, "de"},
      {nullptr, {ui::Locale::fromSubtags("zh", "Hant", "HK")}, "zh_Hant"},
      {nullptr, {}, "en"},
  };
  for (const Case& c : cases) EXPECT_EQ(languageWith(c.stored, c.system), c.language) << c.stored.dump();
}

TEST_F(AppTextsTest, AnUnsupportedStoredLanguageStillNamesTheHomeTab) {
  startWindow(json{{"prefs", {{"locale", {{"language", "no"}}}}}});
  EXPECT_EQ(HomeTab().title(), currentAppLocalizations()->home());
  // The choice changes while the window runs, and a HomeTab made afterwards falls back to the
  // English title.
  Prefs::instance().setLocale(ui::Locale("qq"));
  EXPECT_EQ(HomeTab().title(), "Home");
}

TEST_F(AppTextsTest, AMenuWithAnEmptyIdHasNoLabelAndLogsNothing) {
  // With no system languages and no stored choice the texts are English, which the "File" label
  // below relies on.
  ui::SystemLocales::instance().setLocales({});
  startWindow();
  const NativeMenuData contextMenu("", {});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(contextMenu.packMenu(true)["label"], "");
  EXPECT_EQ(std::ranges::count_if(log.lines(),
                                  [](const std::string& line) {
                                    return line.find("[Localization] Not found: ") != std::string::npos;
                                  }),
            0);
  // A known id still gets its label, so the empty one above is due to the empty id.
  EXPECT_EQ(NativeMenuData("file", {}).packMenu(false)["label"], "File");
}

}  // namespace
}  // namespace folivra
