// The root screen on a started window: the application's keys and actions at
// the root of the tree, and the drag overlay while files are dragged over
// the window.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "dragging_urls_overlay.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu_button.h"
#include "pdf/src/app_texts.h"
#include "prefs.h"
#include "test_paths.h"
#include "theme.h"
#include "tests/support/root_screen_fixture.h"
#include "trace/usage_tracker.h"
#include "ui/material/animated_theme.h"
#include "ui/services/system_locales.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/text.h"
#include "window.h"
#include "workspace/save_prompt.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

class RootScreenTest : public testing::RootScreenFixture {
 protected:
  void invoke(json message) {
    message["_name"] = "/InvokeAction";
    host.send(message);
    tester.pump();
  }

  bool overlayShown() const { return tester.any(ui::find::byType<DraggingURLsOverlay>()); }
  ui::Brightness themeBrightness() const {
    return tester.widget<ui::AnimatedTheme>(ui::find::byType<ui::AnimatedTheme>()).args.data.brightness;
  }

  // The screens' language, and the one the code outside them gets.
  std::string screenLanguage() { return AppLocalizations::of(*window->rootContext()).localeName(); }
};

TEST_F(RootScreenTest, TheOverlayCoversTheWindowWhileFilesAreDraggedOverIt) {
  EXPECT_FALSE(overlayShown());
  invoke({{"intent", "DraggingEnteredIntent"}, {"position", {{"x", 10}, {"y", 20}}}});
  EXPECT_TRUE(overlayShown());
  invoke({{"intent", "DraggingUpdatedIntent"}, {"position", {{"x", 30}, {"y", 40}}}});
  EXPECT_TRUE(overlayShown());
  invoke({{"intent", "DraggingExitedIntent"}});
  EXPECT_FALSE(overlayShown());

  invoke({{"intent", "DraggingEnteredIntent"}, {"position", {{"x", 10}, {"y", 20}}}});
  invoke({{"intent", "PerformDragOperationIntent"}, {"urls", {"/docs/a.pdf"}}});
  EXPECT_FALSE(overlayShown());
  EXPECT_EQ(tabModel->opened, (std::vector<std::vector<std::string>>{{"/docs/a.pdf"}}));
}

// A dialog stands over the tab it belongs to: files dragged over the window
// meanwhile are not taken, as the keys are not, and a file opened from the
// desktop waits until the dialog has gone. Either would open a tab beneath.
TEST_F(RootScreenTest, WhileADialogIsUpDropsAreNotTakenAndDesktopOpensWaitForIt) {
  SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
  invoke({{"intent", "DraggingEnteredIntent"}, {"position", {{"x", 10}, {"y", 20}}}});
  ui::Future<TabCloseDisposition> answer = showSavePrompt(*window->rootContext(), "report.pdf");
  tester.pumpAndSettle();
  invoke({{"intent", "PerformDragOperationIntent"}, {"urls", {"/docs/a.pdf"}}});
  EXPECT_FALSE(overlayShown());
  invoke({{"intent", "DraggingEnteredIntent"}, {"position", {{"x", 10}, {"y", 20}}}});
  EXPECT_FALSE(overlayShown());
  invoke({{"intent", "PerformDragOperationIntent"}, {"urls", {"/docs/b.pdf"}}});
  invoke({{"intent", "DocumentOpenIntent"}, {"urls", {"/docs/c.pdf"}}});
  invoke({{"intent", "DocumentOpenIntent"}, {"urls", {"/docs/d.pdf"}}});
  EXPECT_TRUE(tabModel->opened.empty());

  tester.sendKey(Key::escape);
  tester.pumpAndSettle();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(tabModel->opened, (std::vector<std::vector<std::string>>{{"/docs/c.pdf"}, {"/docs/d.pdf"}}));
  invoke({{"intent", "DraggingEnteredIntent"}, {"position", {{"x", 10}, {"y", 20}}}});
  EXPECT_TRUE(overlayShown());
  invoke({{"intent", "PerformDragOperationIntent"}, {"urls", {"/docs/e.pdf"}}});
  EXPECT_EQ(tabModel->opened.back(), std::vector<std::string>{"/docs/e.pdf"});
}

TEST_F(RootScreenTest, KeysRunTheRootActionsFromTheFocusedScreen) {
  ASSERT_TRUE(window->titlebarVisible().value());
  EXPECT_TRUE(tester.sendKey(Key::keyT, {.control = true, .shift = true}));
  EXPECT_FALSE(window->titlebarVisible().value());
  // Holding Alt as well is another key set: it closes all windows instead.
  EXPECT_TRUE(tester.sendKey(Key::keyT, {.control = true, .shift = true, .alt = true}));
  EXPECT_FALSE(window->titlebarVisible().value());
  // A document command without a document is not run, and the key passes on.
  EXPECT_FALSE(tester.sendKey(Key::keyP, {.control = true}));
  // Copy is left to the screens that can copy.
  EXPECT_FALSE(tester.sendKey(Key::keyC, {.control = true}));
}

TEST_F(RootScreenTest, ThemeCommandsSetThePreference) {
  invoke({{"intent", "TabNextIntent"}});  // no tab model of the frame: nothing happens
  window->commands()->dispatch(std::make_shared<ViewThemeModeDarkIntent>(), nullptr);
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::dark);
  window->commands()->dispatch(std::make_shared<ViewThemeModeSystemIntent>(), nullptr);
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::system);
}

TEST_F(RootScreenTest, TheSystemThemeFollowsTheDesktop) {
  // The text colour of the window's screens, which a theme change turns too.
  const auto textColour = [&] {
    return ui::DefaultTextStyle::of(tester.element(ui::find::byType<AppMenuButton>())).args.style.color;
  };
  ASSERT_EQ(Prefs::instance().themeMode(), ThemeMode::system);
  EXPECT_EQ(themeBrightness(), ui::Brightness::light);
  EXPECT_EQ(textColour(), MyThemeManager::defaultTextStyle(Brightness::light).color);
  desktop.setPlatformBrightness(ui::Brightness::dark);
  tester.pump();
  EXPECT_EQ(themeBrightness(), ui::Brightness::dark);
  tester.pumpAndSettle();  // the theme's change runs its course
  EXPECT_EQ(textColour(), MyThemeManager::defaultTextStyle(Brightness::dark).color);
  // A theme of its own is kept whatever the desktop does.
  Prefs::instance().setThemeMode(ThemeMode::light);
  tester.pump();
  tester.pumpAndSettle();  // the theme's change runs its course
  EXPECT_EQ(textColour(), MyThemeManager::defaultTextStyle(Brightness::light).color);
  desktop.setPlatformBrightness(ui::Brightness::light);
  desktop.setPlatformBrightness(ui::Brightness::dark);
  tester.pump();
  EXPECT_EQ(themeBrightness(), ui::Brightness::light);
  Prefs::instance().setThemeMode(ThemeMode::system);
  tester.pump();
  EXPECT_EQ(themeBrightness(), ui::Brightness::dark);
}

// What a tab shows straight on the window's surface (the password view of a
// locked document, the failure view) is in the theme's text colour: the
// surface beneath has to let it read in either theme.
TEST_F(RootScreenTest, TextOnTheBareSurfaceReadsInBothThemes) {
  for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
    Prefs::instance().setThemeMode(mode);
    tester.pump();
    tester.pumpAndSettle();  // the theme's change runs its course
    const ui::Color text =
        ui::DefaultTextStyle::of(tester.element(ui::find::byType<AppMenuButton>())).args.style.color.value();
    const ui::Image picture = tester.renderImage();
    const ui::Color surface = picture.pixelAt(picture.width() - 10, picture.height() - 10);
    const ui::Color drawn = ui::Color::lerp(surface, text.withAlpha(255), text.opacity());
    EXPECT_GT(std::abs(drawn.red() + drawn.green() + drawn.blue() - surface.red() - surface.green() -
                       surface.blue()),
              150)
        << (mode == ThemeMode::dark ? "dark" : "light");
  }
}

TEST_F(RootScreenTest, TheUsageTrackerRunsWhileTheRootScreenIsShown) {
  EXPECT_TRUE(UsageTracker::instance().isStarted());
  EXPECT_EQ(telemetryEvents, std::vector<TelemetryEvent>{TelemetryEvent::appLaunched});
  tester.pumpWidget(std::make_shared<ui::SizedBox>(ui::SizedBox::Args{}));
  EXPECT_FALSE(UsageTracker::instance().isStarted());
}

TEST_F(RootScreenTest, FollowingTheSystemShowsItsLanguagesAndFollowsTheirChanges) {
  struct Step {
    std::vector<ui::Locale> system;
    std::optional<ui::Locale> chosen;
    const char* language;
  };
  const Step steps[] = {
      {{ui::Locale("fr", "CA"), ui::Locale("en")}, std::nullopt, "fr"},
      {{ui::Locale("de", "CH"), ui::Locale("fr", "FR")}, std::nullopt, "de"},
      {{ui::Locale("de", "CH")}, ui::Locale::fromSubtags("zh", "Hant"), "zh_Hant"},
      {{ui::Locale("zh", "HK")}, std::nullopt, "zh_Hant"},
      {{}, std::nullopt, "en"},
  };
  for (const Step& step : steps) {
    ui::SystemLocales::instance().setLocales(step.system);
    Prefs::instance().setLocale(step.chosen);
    tester.pump();
    EXPECT_EQ(screenLanguage(), step.language);
    EXPECT_EQ(currentAppLocalizations()->localeName(), step.language);
  }
}

TEST_F(RootScreenTest, TheSavePromptIsAnsweredFromTheKeyboard) {
  SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
  using D = TabCloseDisposition;
  struct Case {
    std::vector<ui::LogicalKeyboardKey> keys;
    D expected;
  };
  const Case cases[] = {
      {{Key::escape}, D::cancel},
      {{Key::tab, Key::enter}, D::discardChanges},
      {{Key::tab, Key::tab, Key::numpadEnter}, D::cancel},
      {{Key::tab, Key::tab, Key::tab, Key::space}, D::save},
  };
  for (const Case& c : cases) {
    ui::Future<D> answer = showSavePrompt(*window->rootContext(), "report.pdf");
    tester.pumpAndSettle();
    ASSERT_TRUE(tester.any(ui::find::text("SAVE")));
    for (const auto& key : c.keys) tester.sendKey(key);
    tester.pumpAndSettle();
    ASSERT_TRUE(answer.isCompleted()) << c.keys.size() << " keys, the last " << c.keys.back().keyLabel();
    EXPECT_EQ(answer.value(), c.expected) << c.keys.size() << " keys, the last " << c.keys.back().keyLabel();
    EXPECT_FALSE(tester.any(ui::find::text("SAVE")));
  }
}

}  // namespace
}  // namespace folivra
