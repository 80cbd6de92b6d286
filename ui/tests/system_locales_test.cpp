/*
 * Checks how language tags are turned into a Locale and how the shared SystemLocales list is
 * replaced and reloaded. The second test works on the one instance(), so it ends with the
 * platform's list back in place and its listener removed.
 */
#include "ui/services/system_locales.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <gtest/gtest.h>

#include "ui/painting/qt_types.h"

namespace ui {
namespace {

TEST(SystemLocales, LanguageTagsOfBothFormsNameTheirLocale) {
  struct Case {
    const char* tag;
    Locale locale;
  };
  // Hyphens and underscores both separate subtags. A script is kept, but encodings, modifiers,
  // extensions and variants are dropped, and a tag without a language gives the default Locale.
  const Case cases[] = {
      {"zh-Hant-TW", Locale::fromSubtags("zh", "Hant", "TW")},
      {"zh_TW", Locale("zh", "TW")},
      {"de_AT.UTF-8@euro", Locale("de", "AT")},
      {"sr@latin", Locale("sr")},
      {"es-419", Locale("es", "419")},
      {"en-US-u-ca-gregory", Locale("en", "US")},
      {"ca-ES-valencia", Locale("ca", "ES")},
      {"EN_gb", Locale("EN", "gb")},  // the case is the resolution's business
      {"fil", Locale("fil")},
      {"C", Locale()},
      {"POSIX", Locale()},
      {"C.UTF-8", Locale()},
      {"", Locale()},
      {"-US", Locale()},
  };
  for (const auto& c : cases) EXPECT_EQ(localeFromLanguageTag(c.tag), c.locale) << c.tag;
}

TEST(SystemLocales, AReportedChangeReadsTheListAgainAndTellsTheListeners) {
  ensureGuiApplication();
  SystemLocales& system = SystemLocales::instance();
  const std::vector<Locale> fromPlatform = system.locales();
  int notices = 0;
  ListenerId id = system.addListener([&] { ++notices; });

  system.setLocales({Locale("fr", "CA"), Locale("de")});
  EXPECT_EQ(system.locales(), (std::vector<Locale>{Locale("fr", "CA"), Locale("de")}));
  system.setLocales({Locale("fr", "CA"), Locale("de")});
  EXPECT_EQ(notices, 1);  // the same list again is no change

  // The event replaces the list set above with the platform's own, which makes the second notice.
  QEvent changed(QEvent::LocaleChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &changed);
  EXPECT_EQ(system.locales(), fromPlatform);
  EXPECT_EQ(notices, 2);
  system.removeListener(id);
}

}  // namespace
}  // namespace ui
