// The preferences dialog and the about box, opened as the application's
// commands open them: over the root screen of a started window whose host
// is a fake.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "about_dialog.h"
#include "actions/intents.h"
#include "base/src/open_url.h"
#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/popup_menu.h"
#include "l10n/app_language.h"
#include "l10n/app_localizations.h"
#include "prefs.h"
#include "prefs_dialog.h"
#include "test_paths.h"
#include "tests/support/root_screen_fixture.h"
#include "ui/foundation/utf.h"
#include "ui/material/toggleable.h"
#include "ui/services/system_locales.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/editable_text.h"
#include "ui/widgets/routes.h"
#include "window.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// Every test here runs in one window that starts with the fake host's data. A derived class passes
// its own stored preferences to the constructor, so the window already reads them while it starts.
// Helpers act through the widget tree, and checks compare three places: the widgets, `Prefs` in
// memory and the host's copy of the store.
class PrefsAndAboutDialogsTest : public testing::RootScreenFixture {
 protected:
  explicit PrefsAndAboutDialogsTest(json storedPrefs = json::object())
      : RootScreenFixture(json{{"appVersion", "3.2.1"}, {"userName", "Ann"}, {"prefs", std::move(storedPrefs)}}) {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    // The opener keeps a pointer to this fixture, so it must not outlive it: the destructor
    // removes it before `opened` goes away.
    setURLOpenerForTesting([this](const std::string& address) { opened.push_back(address); });
    // Tall enough for the whole language menu.
    tester.setSurfaceSize({1000, 1200});
    // Fixes the system's language, so that "follow the system" means English on whatever machine
    // runs the tests. Several expectations of "en" rest on this.
    ui::SystemLocales::instance().setLocales({ui::Locale("en", "US")});
    tester.pump();
  }
  ~PrefsAndAboutDialogsTest() override { setURLOpenerForTesting(nullptr); }

  // Looks the texts up from the root screen, so it needs a root context and cannot be used once a
  // test has set that to null.
  const AppLocalizations& texts() { return AppLocalizations::of(*window->rootContext()); }
  // The host's side of the store: what really arrived there, not what `Prefs` holds in memory. It
  // is a mutable reference, so reading a missing key with [] adds that key as null; use contains()
  // or value() where absence matters.
  json& storedPrefs() { return host.store("prefs"); }

  // A failed ASSERT leaves only this helper, not the test that called it.
  void openPrefs() {
    showPrefsDialog();
    tester.pumpAndSettle();
    ASSERT_TRUE(tester.any(ui::find::byType<PrefsDialog>()));
  }
  // One call closes one layer. With the language menu open over the dialog, the first call closes
  // the menu and the second the dialog.
  void closeByClickOutside() {
    tester.tapAt({5, 5});
    tester.pumpAndSettle();
  }
  // Looks up from inside the dialog instead of the root screen, which shows whether an already
  // open dialog follows a change of language.
  const AppLocalizations& dialogTexts() {
    return AppLocalizations::of(tester.element(ui::find::byType<PrefsDialog>()));
  }
  PrefsDialogState& dialog() { return tester.state<PrefsDialogState>(ui::find::byType<PrefsDialog>()); }

  // The language control shows `name`; opens its menu.
  void openLanguageMenu(const std::string& name) {
    tester.tap(ui::find::text(name));
    tester.pumpAndSettle();
    ASSERT_TRUE(tester.any(ui::find::byType<MyPopupMenuItem>()));
  }
  // The pointers are borrowed from the open menu, so callers use them before it closes or
  // rebuilds. The order is the order of the elements on screen, which the index checks rely on.
  std::vector<const MyPopupMenuItem*> menuItems() {
    std::vector<const MyPopupMenuItem*> items;
    for (ui::Element* e : tester.elements(ui::find::byType<MyPopupMenuItem>()))
      items.push_back(&dynamic_cast<const MyPopupMenuItem&>(e->widget()));
    return items;
  }
  // The item named `name`, not the control that may show the same name.
  void chooseInMenu(const std::string& name) {
    // When the system's entry is in force, its label stands both in the control and in the menu.
    // Requiring a menu item as ancestor leaves just the one in the menu.
    tester.tap(ui::find::byElementPredicate([&](const ui::Element& e) {
      auto* text = dynamic_cast<const ui::Text*>(&e.widget());
      return text && text->data == name && e.findAncestorWidgetOfExactType<MyPopupMenuItem>();
    }));
    tester.pumpAndSettle();
  }

  void typeAuthor(const std::string& text) {
    // Replaces the whole text, so typing "" clears the field. Nothing is stored by this alone;
    // that takes Enter or Done.
    tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>())
        .userUpdateTextEditingValue(ui::TextEditingValue::fromText(ui::utf8ToUtf16(text)));
    tester.pump();
  }

  // Addresses the code asked to open, in order; no browser is started.
  std::vector<std::string> opened;
};

TEST_F(PrefsAndAboutDialogsTest, TheLanguageMenuMarksOnlyAListedStoredLocale) {
  // Read before any case sets a locale, so this is the English label. It also serves below as the
  // mark for "the system's entry", whatever that is called in the case at hand.
  const std::string followSystem = std::string(texts().followSystem());
  struct Case {
    const char* what;
    std::optional<ui::Locale> stored;
    // Shown by the control; in the menu, the only checked and disabled
    // item, or none.
    std::string shown;
    std::optional<std::string> current;
  };
  // An unset `current` differs from the system's entry being current. With de_AT stored, the
  // control falls back to the system's label, yet no menu item is checked, because a locale is
  // stored and it is not in the list.
  const Case cases[] = {
      {"nothing stored", std::nullopt, followSystem, followSystem},
      {"a language with a country the list lacks", ui::Locale("de", "AT"), "", std::nullopt},
      {"a listed language", ui::Locale("fr"), "Français", "Français"},
      {"a listed script", ui::Locale::fromSubtags("zh", "Hant"), "繁體中文", "繁體中文"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs::instance().setLocale(c.stored);
    tester.pumpAndSettle();
    openPrefs();
    // The system's entry is named in the language in force.
    const std::string shown = c.shown.empty() ? std::string(texts().followSystem()) : c.shown;
    openLanguageMenu(shown);
    // The menu is a route of its own above the dialog, with its own name.
    EXPECT_EQ(
        ui::ModalRoute::of(*tester.elements(ui::find::byType<MyPopupMenuItem>()).front())->settings().name,
        "popupmenu/prefs_locales");
    EXPECT_EQ(tester.count(ui::find::byType<MyPopupMenuDivider>()), 1);
    // One item per language plus the system's entry; the divider is counted apart and is not an
    // item.
    const auto items = menuItems();
    ASSERT_EQ(items.size(), appLanguages().size() + 1);
    for (const MyPopupMenuItem* item : items) {
      const std::string name = dynamic_cast<const ui::Text&>(*item->args.child).data;
      // For "nothing stored", `current` equals the mark, so the name is compared with the label
      // shown. For "fr" it is compared with "Français" itself. For de_AT `current` is unset, so
      // this is false for every item.
      const bool isCurrent = c.current && name == (*c.current == followSystem ? shown : *c.current);
      // `checked` is an optional bool. Comparing with an optional that holds false demands that
      // unchecked items say so explicitly; an unset value would fail.
      EXPECT_EQ(item->args.checked, std::optional(isCurrent)) << name;
      EXPECT_EQ(item->args.enabled, !isCurrent) << name;
    }
    // Item 0 is the system's entry, so language i stands at i + 1, in the order of the list.
    for (std::size_t i = 0; i < appLanguages().size(); ++i)
      EXPECT_EQ(dynamic_cast<const ui::Text&>(*items[i + 1]->args.child).data, appLanguages()[i].name);
    closeByClickOutside();  // the menu
    EXPECT_EQ(Prefs::instance().locale(), c.stored) << "nothing chosen, nothing changed";
    closeByClickOutside();  // the dialog
    EXPECT_FALSE(tester.any(ui::find::byType<PrefsDialog>()));
  }
}

// A store written by hand or by another release: a retired code in capitals.
class PrefsDialogOverAHandWrittenLocaleTest : public PrefsAndAboutDialogsTest {
 protected:
  // The value goes into the host's store before the window starts, so it bypasses `setLocale`,
  // which would have written the canonical code.
  PrefsDialogOverAHandWrittenLocaleTest() : PrefsAndAboutDialogsTest({{"locale", {{"language", "IW"}}}}) {}
};

TEST_F(PrefsDialogOverAHandWrittenLocaleTest, TheLanguageInForceIsTheCurrentEntry) {
  // "IW" must already have been understood as "he" at this point; otherwise the menu below would
  // have no current language to mark.
  ASSERT_EQ(texts().localeName(), "he");
  openPrefs();
  openLanguageMenu("עברית");
  for (const MyPopupMenuItem* item : menuItems()) {
    const std::string name = dynamic_cast<const ui::Text&>(*item->args.child).data;
    EXPECT_EQ(item->args.checked, std::optional(name == "עברית")) << name;
  }
}

// All steps share one open dialog, and their order matters: the third begins with the Traditional
// Chinese that the second one chose. Going back to the system's entry gives "en" because the
// fixture fixed the system locale.
TEST_F(PrefsAndAboutDialogsTest, AChosenLanguageIsStoredAndShownAtOnce) {
  openPrefs();
  // Each step starts from `stored` (kept from the step before when unset)
  // with the dialog open; an empty name is the system's entry in the
  // language in force.
  struct Step {
    const char* what;
    std::optional<ui::Locale> stored;
    std::string shown, chosen;
    json locale;  // null: removed
    const char* language;
  };
  const Step steps[] = {
      {"the system's, from a locale the list lacks", ui::Locale("de", "AT"), "", "", nullptr, "en"},
      {"a script, from a listed language",
       ui::Locale("de"),
       "Deutsch",
       "繁體中文",
       {{"language", "zh"}, {"script", "Hant"}},
       "zh_Hant"},
      {"the system's, from a listed language", std::nullopt, "繁體中文", "", nullptr, "en"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // An unset `stored` means "go on from the step before", not "store nothing".
    if (step.stored) {
      Prefs::instance().setLocale(step.stored);
      tester.pumpAndSettle();
    }
    // Taken after the locale has settled and before the choice, since both control and menu use
    // the language in force at that moment. After the choice the label is read afresh.
    const std::string followSystem(dialogTexts().followSystem());
    openLanguageMenu(step.shown.empty() ? followSystem : step.shown);
    chooseInMenu(step.chosen.empty() ? followSystem : step.chosen);
    // Choosing the system's entry removes the key. Reading it with [] then yields null, which
    // equals the null in the step.
    EXPECT_EQ(storedPrefs()["locale"], step.locale);
    EXPECT_EQ(texts().localeName(), step.language);
    EXPECT_EQ(dialogTexts().localeName(), step.language) << "the open dialog's texts follow";
    EXPECT_TRUE(tester.any(
        ui::find::text(step.chosen.empty() ? std::string(dialogTexts().followSystem()) : step.chosen)));
  }
}

// From the author field, which has the focus, Tab leads to the language
// control, and Enter there opens the language menu as a click does; in the
// menu Tab leads to the first language that can be chosen (the current one
// cannot), and Enter chooses it.
TEST_F(PrefsAndAboutDialogsTest, ALanguageIsChosenFromTheKeyboard) {
  openPrefs();
  // The Tab count below depends on this starting point.
  ASSERT_TRUE(tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).hasFocus());
  tester.sendKey(Key::tab);
  tester.pump();
  tester.sendKey(Key::enter);
  tester.pumpAndSettle();
  ASSERT_TRUE(tester.any(ui::find::byType<MyPopupMenuItem>()));
  // Asked with contains(), as [] would itself put the key into the store.
  EXPECT_FALSE(storedPrefs().contains("locale")) << "only opened, nothing chosen";
  // Nothing is stored, so the system's entry is the current one and disabled. Focus passes over it
  // and lands on "English", the first language.
  tester.sendKey(Key::tab);
  tester.pump();
  // Collects every highlighted item, so comparing with a list of one name also proves that no
  // second item is highlighted. The highlight lives in the item's state, not in its widget, hence
  // the way through the element.
  const auto highlighted = [&] {
    std::vector<std::string> names;
    for (ui::Element* e : tester.elements(ui::find::byType<MyPopupMenuItem>()))
      if (dynamic_cast<MyPopupMenuItemState&>(dynamic_cast<ui::StatefulElement&>(*e).state()).highlighted())
        names.push_back(
            dynamic_cast<const ui::Text&>(*dynamic_cast<const MyPopupMenuItem&>(e->widget()).args.child)
                .data);
    return names;
  };
  EXPECT_EQ(highlighted(), std::vector<std::string>{"English"}) << "the focused item shows where Enter goes";
  tester.sendKey(Key::enter);
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.any(ui::find::byType<MyPopupMenuItem>()));
  EXPECT_EQ(storedPrefs()["locale"], (json{{"language", "en"}}));
}

// The cases run in one window and build on each other: each starts with the author the one before
// left stored. The first starts with no stored author.
TEST_F(PrefsAndAboutDialogsTest, TheAuthorIsStoredByEnterAndDoneOnly) {
  struct Case {
    const char* what;
    std::string typed;
    std::function<void()> close;
    // An empty string is a stored value here, distinct from none: clearing the field and pressing
    // Done stores "".
    std::optional<std::string> stored;  // none: left as it was
  };
  const Case cases[] = {
      {"typed, then a click outside", "Bea", [this] { closeByClickOutside(); }, std::nullopt},
      {"cleared, then Done", "", [this] { tester.tap(ui::find::text("DONE")); }, ""},
      {"typed, Enter, then a click outside", "Cy",
       [this] {
         // The done action stands for Enter in the field. The click that follows stores nothing by
         // itself, as the first case shows, so "Cy" can only come from the action.
         tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>())
             .performAction(ui::TextInputAction::done);
         closeByClickOutside();
       },
       "Cy"},
      {"typed, then Done", "Di", [this] { tester.tap(ui::find::text("DONE")); }, "Di"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // value() returns null for a missing key without adding it, so "left as it was" also covers a
    // key that was never there.
    const json before = storedPrefs().value("author", json());
    const std::string shownBefore = Prefs::instance().author();
    openPrefs();
    // For N languages this is N + 2, just as the menu shows N + 1 items and one divider.
    EXPECT_EQ(dialog().languages().size(), appLanguages().size() + 2);
    EXPECT_TRUE(tester.state<ui::EditableTextState>(ui::find::byType<ui::EditableText>()).hasFocus())
        << "the author field takes the focus";
    typeAuthor(c.typed);
    c.close();
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.any(ui::find::byType<PrefsDialog>()));
    if (c.stored) {
      EXPECT_EQ(storedPrefs()["author"], *c.stored);
      EXPECT_EQ(Prefs::instance().author(), *c.stored);
    } else {
      EXPECT_EQ(storedPrefs().value("author", json()), before);
      EXPECT_EQ(Prefs::instance().author(), shownBefore);
    }
  }
}

// Done sits at the end side: the right in English, the left in Arabic, as
// far in from the edge; a click where it is drawn closes the dialog.
TEST_F(PrefsAndAboutDialogsTest, DoneSitsAtTheEndSideInBothDirections) {
  // Found by its debug label, because the button's text changes with the language.
  const ui::Finder done = ui::find::byWidgetPredicate([](const ui::Widget& widget) {
    auto* button = dynamic_cast<const MyButton*>(&widget);
    return button && button->args.debugLabel == "prefs_done";
  });
  // Set by the English pass and compared in the Arabic one, so English has to come first in the
  // loop.
  std::optional<double> englishInset;
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    Prefs::instance().setLocale(ui::Locale(language));
    tester.pumpAndSettle();
    openPrefs();
    const ui::Rect frame = tester.getRect(ui::find::byType<PrefsDialog>()), button = tester.getRect(done);
    if (!englishInset) {
      englishInset = frame.right - button.right;
      // Rules out a button at the wrong side. In a frame 400 wide the inset must be under 100; if
      // it is 16 in English, the Arabic button must begin exactly 16 from the left edge.
      EXPECT_LT(*englishInset, frame.width() / 4);
    } else {
      EXPECT_EQ(button.left - frame.left, *englishInset);
    }
    // Clicks the place measured, not the widget found, so hit testing has to agree with the
    // mirrored drawing.
    tester.tapAt(button.center());
    tester.pumpAndSettle();
    EXPECT_FALSE(tester.any(ui::find::byType<PrefsDialog>()));
  }
}

TEST_F(PrefsAndAboutDialogsTest, SwitchesAreStoredAtOnceAndUpdatesAreAskedFor) {
  openPrefs();
  struct Row {
    const char* key;
    std::function<bool()> read;
  };
  // The rows must stand in the order of the switches on screen, as row i is matched with the i-th
  // switch.
  const Row rows[] = {
      {"startupWithLastWindows", [] { return Prefs::instance().startupWithLastWindows(); }},
      {"saveWithoutPrompt", [] { return Prefs::instance().saveWithoutPrompt(); }},
      {"alwaysShowTabs", [] { return Prefs::instance().alwaysShowTabs(); }},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].key);
    // Each switch is compared with its own earlier value, so the test does not depend on what the
    // defaults are.
    const bool before = rows[i].read();
    // Searches the tree again at each use, so it stays right after a rebuild. It matches nothing
    // unless there are exactly as many switches as rows; a switch added to the dialog fails here
    // instead of shifting the rows.
    auto nth = [&](const ui::Element& e) {
      const auto all = tester.elements(ui::find::byType<ui::Switch>());
      return all.size() == std::size(rows) && all[i] == &e;
    };
    EXPECT_EQ(tester.widget<ui::Switch>(ui::find::byElementPredicate(nth)).args.value, before);
    tester.tap(ui::find::byElementPredicate(nth));
    tester.pump();
    EXPECT_EQ(storedPrefs()[rows[i].key], !before) << "stored without Done";
    EXPECT_EQ(rows[i].read(), !before);
    EXPECT_EQ(tester.widget<ui::Switch>(ui::find::byElementPredicate(nth)).args.value, !before)
        << "shown at once";
  }

  EXPECT_TRUE(tester.any(ui::find::text("Folivra 3.2.1")));
  // Drops what was sent earlier, so the single request counted below comes from this click.
  host.clearReceived();
  tester.tap(ui::find::text("Check Updates"));
  tester.pump();
  EXPECT_EQ(host.receivedNamed("/Window.CheckForUpdates").size(), 1u);
  EXPECT_TRUE(tester.any(ui::find::byType<PrefsDialog>())) << "the dialog stays";
}

TEST_F(PrefsAndAboutDialogsTest, TheAboutBoxLinksToTheMakersSite) {
  showAboutAppDialog();
  tester.pumpAndSettle();
  EXPECT_EQ(tester.getSize(ui::find::byType<AboutAppDialog>()), (ui::Size{320, 290}));
  for (const std::string& line : {std::string("About Folivra"), std::string("Folivra"), std::string("3.2.1"),
                                  std::string(kMakerCompanyName)})
    EXPECT_TRUE(tester.any(ui::find::text(line))) << line;
  tester.tap(ui::find::text(std::string(kMakerWebDomain)));
  tester.pump();
  // Comparing the whole list also checks that one click opens one address.
  EXPECT_EQ(opened,
            std::vector<std::string>{"https://" + std::string(kMakerWebDomain) + "?from=Folivra-windows"});
  tester.tap(ui::find::text("Close"));
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.any(ui::find::byType<AboutAppDialog>()));
}

TEST_F(PrefsAndAboutDialogsTest, TheCommandsOpenTheDialogsOverTheRootScreen) {
  // A true result means the key press was handled, so the shortcut is bound while the root screen
  // has the window.
  EXPECT_TRUE(tester.sendKey(Key::comma, {.control = true}));
  tester.pumpAndSettle();
  EXPECT_TRUE(tester.any(ui::find::byType<PrefsDialog>()));
  EXPECT_EQ(tester.getSize(ui::find::byType<PrefsDialog>()), (ui::Size{400, 540}));
  EXPECT_EQ(ui::ModalRoute::of(tester.element(ui::find::byType<PrefsDialog>()))->settings().name,
            "dialog/prefs");
  closeByClickOutside();

  // Dispatched as a command from the root context, the way a menu entry would reach it, without
  // relying on a key.
  window->commands()->dispatch(std::make_shared<AboutIntent>(), window->rootContext());
  tester.pumpAndSettle();
  EXPECT_TRUE(tester.any(ui::find::byType<AboutAppDialog>()));
  EXPECT_FALSE(tester.any(ui::find::byType<PrefsDialog>()));
  closeByClickOutside();

  // Without a root screen there is nowhere to show them.
  window->setRootContext(nullptr);
  showPrefsDialog();
  showAboutAppDialog();
  tester.pumpAndSettle();
  EXPECT_FALSE(tester.any(ui::find::byType<PrefsDialog>()));
  EXPECT_FALSE(tester.any(ui::find::byType<AboutAppDialog>()));
}

// Writes pictures to the build folder for people to look at. The test checks that each was saved,
// not how it looks.
TEST_F(PrefsAndAboutDialogsTest, RendersInBothThemesAndDirections) {
  const std::string folder = std::string(test_paths::buildDir()) + "/";
  for (auto [mode, theme] : {std::pair(ThemeMode::light, "light"), std::pair(ThemeMode::dark, "dark")}) {
    Prefs::instance().setThemeMode(mode);
    // The unset locale stands for English through the fixed system locale.
    for (auto [locale, language] :
         {std::pair(std::optional<ui::Locale>(), "en"), std::pair(std::optional(ui::Locale("ar")), "ar")}) {
      SCOPED_TRACE(std::string(theme) + " " + language);
      Prefs::instance().setLocale(locale);
      tester.pumpAndSettle();
      openPrefs();
      // Wrapped in std::string to compare the characters; two plain C strings would compare as
      // pointers.
      EXPECT_EQ(texts().textDirection(),
                language == std::string("ar") ? ui::TextDirection::rtl : ui::TextDirection::ltr);
      EXPECT_TRUE(tester.saveImage(folder + "prefs_dialog_" + theme + "_" + language + ".png"));
      closeByClickOutside();
    }
    // The inner loop ends in Arabic, so this puts the about box back into English.
    Prefs::instance().setLocale(std::nullopt);
    tester.pumpAndSettle();
    showAboutAppDialog();
    tester.pumpAndSettle();
    EXPECT_TRUE(tester.saveImage(folder + "about_dialog_" + theme + ".png"));
    closeByClickOutside();
  }
  // The theme loop ended with dark, so the menu's picture is in the dark theme.
  openPrefs();
  openLanguageMenu(std::string(texts().followSystem()));
  for (const AppLanguage& language : appLanguages())
    EXPECT_TRUE(tester.any(ui::find::text(std::string(language.name))));
  EXPECT_TRUE(tester.saveImage(folder + "prefs_dialog_language_menu.png"));
}

}  // namespace
}  // namespace folivra
