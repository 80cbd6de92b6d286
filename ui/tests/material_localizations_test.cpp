/*
 * Checks how an application's language is chosen and what follows from the choice. Locale
 * resolution and the lookup of labels and reading direction are tested as plain functions first.
 * The fixture then builds a whole app whose child copies the loaded greeting, the paste label and
 * the direction into fields, which the tests compare after each show. A counter shared with the
 * delegate runs on through a test, so it tells which shows loaded resources again.
 */
#include <gtest/gtest.h>

#include "ui/material/localizations.h"
#include "ui/material/material_localizations.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"

namespace ui {
namespace {

TEST(ResolveLocale, PicksTheFirstPreferredLocaleThatIsSupported) {
  const std::vector<Locale> supported = {Locale("en"), Locale("de"), Locale("pt", "BR"),
                                         Locale::fromSubtags("zh"), Locale::fromSubtags("zh", "Hant")};
  struct Case {
    std::vector<Locale> preferred;
    Locale expected;
  };
  // In the first case fr matches nothing, so the search moves on to de-AT, which matches de
  // without its region. In the third, plain zh stands earlier in the supported list, yet zh-Hant
  // is chosen because its script agrees.
  const Case cases[] = {
      {{Locale("fr"), Locale("de", "AT")}, Locale("de")},                   // by language
      {{Locale("pt", "BR")}, Locale("pt", "BR")},                           // exact
      {{Locale::fromSubtags("zh", "Hant", "TW")}, Locale::fromSubtags("zh", "Hant")},  // script must agree
      {{Locale("ja")}, Locale("en")},                                       // none: the first supported
      {{}, Locale("en")},
  };
  // The expected locale is streamed so that a failure tells which row it came from.
  for (const auto& c : cases) EXPECT_EQ(resolveLocale(c.preferred, supported), c.expected) << c.expected.toString();

  // A callback decides alone.
  auto callback = [](const std::vector<Locale>&, const std::vector<Locale>&) { return Locale("xx"); };
  // The list does not contain xx, so this also shows that the callback's answer is not checked
  // against it.
  EXPECT_EQ(resolveLocale({Locale("de")}, supported, callback), Locale("xx"));
  // With no supported locale there is no first one to fall back on, and the result is en.
  EXPECT_EQ(resolveLocale({Locale("de")}, {}), Locale("en"));
}

TEST(MaterialLocalizations, GivesTheToolbarLabelsAndReadingDirectionPerLanguage) {
  EXPECT_EQ(MaterialLocalizations::forLocale(Locale("de")).pasteButtonLabel, "Einfügen");
  // These two locales carry no script, so the region decides: TW gives the traditional characters,
  // CN the simplified ones.
  EXPECT_EQ(MaterialLocalizations::forLocale(Locale("zh", "TW")).copyButtonLabel, "複製");
  EXPECT_EQ(MaterialLocalizations::forLocale(Locale("zh", "CN")).copyButtonLabel, "复制");
  EXPECT_EQ(MaterialLocalizations::forLocale(Locale("no")).cutButtonLabel, "Klipp ut");
  // An unknown language still gets labels, the English ones, although isSupported answers false
  // for it.
  EXPECT_EQ(MaterialLocalizations::forLocale(Locale("xx")).selectAllButtonLabel, "Select all");
  EXPECT_FALSE(MaterialLocalizations::isSupported(Locale("xx")));

  EXPECT_EQ(textDirectionOf(Locale("ar")), TextDirection::rtl);
  EXPECT_EQ(textDirectionOf(Locale("he", "IL")), TextDirection::rtl);
  EXPECT_EQ(textDirectionOf(Locale("de")), TextDirection::ltr);
}

// A delegate of the application's shape that counts its loads.
struct Greeting {
  std::string text;
};
struct GreetingDelegate {
  // Points to a counter owned by the test. Copies of the delegate count into the same int, and the
  // const load can still raise it.
  int* loads;
  bool reload = false;
  // Refusing ja allows a locale that the app supports while this delegate does not.
  bool isSupported(const Locale& locale) const { return locale.languageCode() != "ja"; }
  std::unique_ptr<Greeting> load(const Locale& locale) const {
    ++*loads;
    return std::make_unique<Greeting>(Greeting{"hello " + locale.toString()});
  }
  // The other delegate is ignored; the flag alone decides.
  bool shouldReload(const GreetingDelegate&) const { return reload; }
};

class LocalizedAppTest : public ::testing::Test {
 protected:
  // Callers give just the locales: delegates and child are overwritten here. Each call pumps a new
  // Builder that writes what it finds into the fixture's fields.
  void show(LocalizedApp::Args args, const GreetingDelegate& delegate) {
    args.delegates = {LocalizationsDelegate::of<Greeting>(delegate)};
    args.child = Builder({.builder = [this](BuildContext& context) -> WidgetRef {
      const Greeting* greeting = Localizations::of<Greeting>(context);
      // The lookup gives null when no Greeting was loaded for the locale, and the empty string
      // records that.
      greeting_ = greeting ? greeting->text : "";
      paste_ = MaterialLocalizations::of(context).pasteButtonLabel;
      direction_ = Directionality::of(context);
      return SizedBox({});
    }});
    tester.pumpWidget(LocalizedApp(std::move(args)));
  }

  WidgetTester tester;
  int loads = 0;
  std::string greeting_, paste_;
  TextDirection direction_ = TextDirection::ltr;
};

TEST_F(LocalizedAppTest, ResolvesAgainWhenThePreferenceOrTheSystemChanges) {
  const std::vector<Locale> supported = {Locale("en"), Locale("de"), Locale("ar")};
  GreetingDelegate delegate{&loads};
  show({.systemLocales = {Locale("de", "CH")}, .supportedLocales = supported}, delegate);
  // The app does not list de-CH, so it resolves to de, and the delegate is given the resolved
  // locale, not the preferred one.
  EXPECT_EQ(greeting_, "hello de");
  EXPECT_EQ(paste_, "Einfügen");

  // The same inputs: nothing is loaded again.
  show({.systemLocales = {Locale("de", "CH")}, .supportedLocales = supported}, delegate);
  EXPECT_EQ(loads, 1);

  // The system's languages change.
  show({.systemLocales = {Locale("ar")}, .supportedLocales = supported}, delegate);
  EXPECT_EQ(greeting_, "hello ar");
  EXPECT_EQ(direction_, TextDirection::rtl);

  // The user's choice overrides the system.
  show({.locale = Locale("en"), .systemLocales = {Locale("ar")}, .supportedLocales = supported}, delegate);
  EXPECT_EQ(greeting_, "hello en");
  EXPECT_EQ(paste_, "Paste");
  EXPECT_EQ(direction_, TextDirection::ltr);
  // One load each for de, ar and en; the repeated de added none.
  EXPECT_EQ(loads, 3);

  // A delegate that asks to reload is loaded again for the same locale.
  GreetingDelegate reloading{&loads, true};
  show({.locale = Locale("en"), .systemLocales = {Locale("ar")}, .supportedLocales = supported}, reloading);
  EXPECT_EQ(loads, 4);
}

TEST_F(LocalizedAppTest, LeavesOutResourcesADelegateDoesNotSupport) {
  GreetingDelegate delegate{&loads};
  // The delegate is asked whether it supports ja before any load, so the counter stays at 0. The
  // Material labels do not depend on it and still come out in Japanese.
  show({.locale = Locale("ja"), .supportedLocales = {Locale("ja")}}, delegate);
  EXPECT_EQ(greeting_, "");
  EXPECT_EQ(paste_, "貼り付け");
  EXPECT_EQ(loads, 0);
}

}  // namespace
}  // namespace ui
