/*
 * Checks how preferences are read from the JSON given to `init` and how changes travel to a fake
 * host. `Prefs` is one shared object that accepts `init` once, so a test that needs another store
 * resets it first. Setters change the value in memory at once, while the update message reaches
 * the host only when the loop runs. For that reason getters are checked directly and the host's
 * store after `runUntilIdle`.
 */
#include "prefs.h"

#include <cmath>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;

class PrefsTest : public testing::AppFixture {
 protected:
  // The store listens to this test's channel.
  ~PrefsTest() override { Prefs::resetForTesting(); }

  // Calling this twice without a reset in between throws. After a reset, use the newly returned
  // reference.
  Prefs& init(json values, const std::string& userName = "Ada") {
    Prefs::instance().init(userName, std::move(values), channel);
    return Prefs::instance();
  }
  // In the order sent, and empty of recent changes until the loop has run.
  std::vector<json> updates() const { return host.receivedNamed("/Config.Update"); }

  WindowChannel channel{messengers.application()};
};

TEST_F(PrefsTest, EmptyStoreReadsTheDefaultsAndTheUserNameAsAuthor) {
  Prefs& prefs = init(json::object());
  EXPECT_TRUE(prefs.initialized());
  EXPECT_EQ(prefs.themeMode(), ThemeMode::system);
  EXPECT_EQ(prefs.locale(), std::nullopt);
  EXPECT_EQ(prefs.author(), "Ada");
  EXPECT_FALSE(prefs.alwaysShowTabs());
  EXPECT_TRUE(prefs.saveWithoutPrompt());
  EXPECT_TRUE(prefs.startupWithLastWindows());
  EXPECT_FALSE(prefs.openDocumentInNewWindow());
  EXPECT_FALSE(prefs.recordMessages());
  EXPECT_EQ(prefs.viewportZoom(), 1.0);
  EXPECT_EQ(prefs.viewportFittingType(), FittingType::none);
  EXPECT_FALSE(prefs.hasMigratedLegacyV3());
  // Gives any queued message the chance to arrive, so an empty list means nothing was sent.
  loop.runUntilIdle();
  EXPECT_TRUE(host.received().empty()) << "the user name is not stored, and the store is never loaded";
  EXPECT_THROW(prefs.init("Bob", json::object(), channel), std::logic_error);
}

TEST_F(PrefsTest, ValuesOfAnotherTypeReadAsTheDefaults) {
  // Nothing is converted: 0 and 1 are not booleans, "2" is not a number, and "fitwidth" misses on
  // the capital W. All of this passes without a report, unlike an unknown theme name given as a
  // string.
  Prefs& prefs = init(json{{"themeMode", 2},
                           {"locale", "de"},
                           {"author", nullptr},
                           {"alwaysShowTabs", "yes"},
                           {"saveWithoutPrompt", 0},
                           {"startupWithLastWindows", nullptr},
                           {"openDocumentInNewWindow", "true"},
                           {"recordMessages", 1},
                           {"viewportZoom", "2"},
                           {"viewportFittingType", "fitwidth"}});
  EXPECT_EQ(prefs.themeMode(), ThemeMode::system);
  EXPECT_EQ(prefs.locale(), std::nullopt);
  EXPECT_EQ(prefs.author(), "Ada");
  EXPECT_FALSE(prefs.alwaysShowTabs());
  EXPECT_TRUE(prefs.saveWithoutPrompt());
  EXPECT_TRUE(prefs.startupWithLastWindows());
  EXPECT_FALSE(prefs.openDocumentInNewWindow());
  EXPECT_FALSE(prefs.recordMessages());
  EXPECT_EQ(prefs.viewportZoom(), 1.0);
  EXPECT_EQ(prefs.viewportFittingType(), FittingType::none);
  EXPECT_TRUE(log.reports().empty());
}

TEST_F(PrefsTest, StoredValuesRead) {
  Prefs& prefs = init(json{{"themeMode", "dark"},
                           {"author", ""},
                           {"alwaysShowTabs", true},
                           {"saveWithoutPrompt", false},
                           {"openDocumentInNewWindow", true},
                           {"recordMessages", true},
                           {"viewportZoom", 2},
                           {"viewportFittingType", "fitWidth"}});
  EXPECT_EQ(prefs.themeMode(), ThemeMode::dark);
  EXPECT_EQ(prefs.author(), "") << "an empty author is the user's choice";
  EXPECT_TRUE(prefs.alwaysShowTabs());
  EXPECT_TRUE(prefs.alwaysShowTabsNotifier().value());
  EXPECT_FALSE(prefs.saveWithoutPrompt());
  EXPECT_TRUE(prefs.openDocumentInNewWindow());
  EXPECT_TRUE(prefs.recordMessages());
  EXPECT_EQ(prefs.viewportZoom(), 2.0);
  EXPECT_EQ(prefs.viewportFittingType(), FittingType::fitWidth);
}

TEST_F(PrefsTest, ABadThemeNameIsReportedAndReadsAsSystem) {
  // Names are matched with their case: "dark" is known, "Dark" is not.
  Prefs& prefs = init(json{{"themeMode", "Dark"}});
  EXPECT_EQ(prefs.themeMode(), ThemeMode::system);
  EXPECT_EQ(log.reports().size(), 1u);
}

// No `init` on purpose. The theme and the locale fall back and leave one report each, which makes
// two; the author has no such fallback and throws to the caller.
TEST_F(PrefsTest, UseBeforeInitIsReportedWhereTheGetterCatchesIt) {
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::system);
  EXPECT_EQ(Prefs::instance().locale(), std::nullopt);
  EXPECT_EQ(log.reports().size(), 2u);
  EXPECT_THROW(Prefs::instance().author(), std::logic_error);
}

TEST_F(PrefsTest, ViewportZoomIsStoredAndReadWithinItsRange) {
  Prefs& prefs = init(json::object());
  prefs.setViewportZoom(3.0);
  EXPECT_EQ(prefs.viewportZoom(), 3.0);
  // Values outside 0.5 to 3.0, NaN and infinity are ignored, not clamped, so the zoom stays at
  // 3.0. Both ends of the range are themselves allowed.
  for (double ignored : {3.01, 0.49, std::nan(""), HUGE_VAL}) {
    prefs.setViewportZoom(ignored);
    EXPECT_EQ(prefs.viewportZoom(), 3.0) << ignored;
  }
  prefs.setViewportZoom(0.5);
  loop.runUntilIdle();
  // One update for 3.0 and one for 0.5; the four ignored values sent nothing.
  ASSERT_EQ(updates().size(), 2u);
  EXPECT_EQ(host.store("prefs")["viewportZoom"], 0.5);

  // A hand-edited store cannot push a document outside the zoom range.
  struct Case {
    json stored;
    double read;
  };
  // Reading clamps where setting ignores: a stored 9 reads as 3.0, and 0.1 and -2 both read as
  // 0.5.
  for (const Case& c : std::vector<Case>{{9, 3.0}, {0.1, 0.5}, {-2, 0.5}, {1.5, 1.5}}) {
    // Needed in each round because `init` throws on a store already in use. `prefs` from above is
    // not used after this.
    Prefs::resetForTesting();
    EXPECT_EQ(init(json{{"viewportZoom", c.stored}}).viewportZoom(), c.read) << c.stored;
  }
}

TEST_F(PrefsTest, LocaleReadsOnlyANonEmptyLanguage) {
  struct Case {
    json stored;
    std::optional<ui::Locale> read;
  };
  // Without a usable language the whole locale is dropped, while a bad script or country is
  // dropped alone: "pt" with an empty script and the number 7 as country still reads as plain
  // "pt".
  for (const Case& c : std::vector<Case>{
           {json{{"language", ""}}, std::nullopt},
           {json{{"language", 3}}, std::nullopt},
           {"de", std::nullopt},
           {json{{"language", "zh"}, {"script", "Hant"}, {"country", "TW"}}, ui::Locale::fromSubtags("zh", "Hant", "TW")},
           {json{{"language", "pt"}, {"script", ""}, {"country", 7}}, ui::Locale("pt")},
       }) {
    Prefs::resetForTesting();
    EXPECT_EQ(init(json{{"locale", c.stored}}).locale(), c.read) << c.stored;
  }
}

TEST_F(PrefsTest, LocaleIsStoredWithCanonicalCodesAndRemovedByNull) {
  Prefs& prefs = init(json::object());
  prefs.setLocale(ui::Locale::fromSubtags("zh", "Hant"));
  EXPECT_EQ(host.store("prefs").size(), 0u) << "not sent before the loop turns";
  loop.runUntilIdle();
  EXPECT_EQ(host.store("prefs")["locale"], (json{{"language", "zh"}, {"script", "Hant"}}));

  // Both changes are made before the loop runs, yet each sends its own message, so with the first
  // locale there are three. Retired codes are replaced on the way: "iw" becomes "he" and "BU"
  // becomes "MM".
  prefs.setLocale(ui::Locale("iw", "BU"));
  prefs.setLocale(std::nullopt);
  loop.runUntilIdle();
  ASSERT_EQ(updates().size(), 3u);
  EXPECT_EQ(updates()[1]["value"], (json{{"language", "he"}, {"country", "MM"}}));
  // Removal is sent as an explicit null value.
  EXPECT_TRUE(updates()[2]["value"].is_null());
  EXPECT_EQ(prefs.locale(), std::nullopt);
}

TEST_F(PrefsTest, ListenersHearEveryChangeAndTheTabsNotifierOnlyItsOwn) {
  Prefs& prefs = init(json{{"alwaysShowTabs", false}});
  int prefsNotified = 0;
  int tabsNotified = 0;
  prefs.addListener([&] { ++prefsNotified; });
  prefs.alwaysShowTabsNotifier().addListener([&] { ++tabsNotified; });

  // Setting the value already held notifies nobody.
  prefs.setAlwaysShowTabs(false);
  EXPECT_EQ(prefsNotified, 0);
  EXPECT_EQ(tabsNotified, 0);

  prefs.setThemeMode(ThemeMode::dark);
  prefs.setAuthor("Grace");
  prefs.setViewportFittingType(FittingType::fitPage);
  // One notification per change, given at once, without the loop.
  EXPECT_EQ(prefsNotified, 3);
  EXPECT_EQ(tabsNotified, 0);

  prefs.setAlwaysShowTabs(true);
  EXPECT_EQ(prefsNotified, 4);
  EXPECT_EQ(tabsNotified, 1);
  loop.runUntilIdle();
  // Only changes are sent: the host's store holds the four values set here, and nothing of what
  // was merely passed to `init`.
  EXPECT_EQ(host.store("prefs"), (json{{"themeMode", "dark"},
                                       {"author", "Grace"},
                                       {"viewportFittingType", "fitPage"},
                                       {"alwaysShowTabs", true}}));
}

TEST_F(PrefsTest, MigrationIsRecordedWithItsLocalTime) {
  Prefs& prefs = init(json::object());
  prefs.didMigrateLegacyV3();
  EXPECT_TRUE(prefs.hasMigratedLegacyV3());
  loop.runUntilIdle();
  // The conversion throws if the value is not a string, so the key must have arrived as text.
  std::string date = host.store("prefs")["migrateLegacyV3Date"];
  // A space between date and time, no zone, and three or six digits of fraction: both "2024-03-05
  // 09:07:02.123" and the same with ".123456" match.
  EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})?)"))) << date;

  Prefs::resetForTesting();
  // The presence of the key is what counts; even a null date means the migration was done.
  EXPECT_TRUE(init(json{{"migrateLegacyV3Date", nullptr}}).hasMigratedLegacyV3());
}

}  // namespace
}  // namespace folivra
