/*
 * Takes the application window through its life against a scripted host and recording helpers: the
 * start reply, events while it is open, and closing until it is disposed. What the start depends
 * on, such as the system brightness or the known commands, is set before startWindow(); later host
 * messages take effect once the loop runs. The close tests follow the state from inited through
 * closing and closed to disposed, or back to inited when the close is called off. Preferences and
 * system data are process-wide instances, which the tests read directly to see what a start reply
 * changed.
 */
#include "window.h"

#include <gtest/gtest.h>

#include "history.h"
#include "l10n/localization_log.h"
#include "tests/support/app_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::CloseAllOutcome;
using namespace std::chrono_literals;

class WindowTest : public testing::AppFixture {};

TEST_F(WindowTest, StartReplySetsUpTheApplication) {
  json tabs = json::array({json{{"type", "home"}, {"selected", true}}});
  ApplicationWindow& window = startWindow(json{{"tabs", tabs},
                                               {"productIdentifier", "Folivra"},
                                               {"appVersion", "5.1.21"},
                                               {"prefs", {{"themeMode", "dark"}, {"locale", {{"language", "fr"}}}}},
                                               {"userName", "Ada"},
                                               {"windowIndex", 0},
                                               {"legacyV3", nullptr}});
  EXPECT_EQ(window.state(), WindowState::inited);
  EXPECT_EQ(System::instance().productIdentifier(), "Folivra");
  EXPECT_EQ(System::instance().appVersion(), "5.1.21");
  // The reply's "userName" ends up as the author in the preferences, which hold no author of their
  // own in this reply.
  EXPECT_EQ(Prefs::instance().author(), "Ada");
  EXPECT_EQ(window.brightness(), Brightness::dark);
  EXPECT_EQ(window.localeNotifier().value(), ui::Locale("fr"));
  ASSERT_NE(tabModel, nullptr);
  EXPECT_EQ(tabModel->restoredTabs, tabs);
  EXPECT_NE(window.historyManager(), nullptr);
  EXPECT_EQ(processor->inits, 1);
  EXPECT_EQ(tracer->calls, std::vector<std::string>{"start"});
  EXPECT_EQ(host.receivedNamed("/Window.FlutterInit").size(), 1u);
}

TEST_F(WindowTest, UncaughtErrorsAndTextWarningsGoToTheLogger) {
  makeWindow();
  // The handler is in place as soon as the window is made, without a start. The report joins the
  // context and the exception's text as "context: text".
  ui::reportError(std::make_exception_ptr(std::runtime_error("disk gone")), "/History.Add");
  ASSERT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(log.reports()[0].text, "/History.Add: disk gone");
  logLocalizationWarning("AppLocalizationsDe", "missing text");
  EXPECT_TRUE(logged("[AppLocalizationsDe][WARN]"));
  EXPECT_TRUE(logged("missing text"));
}

TEST_F(WindowTest, AnUnansweredStartBeginsWithNothing) {
  // The host answers with no bytes at all. The start must still reach the inited state, with empty
  // strings and an empty tab list in place of the missing values.
  host.replyBytes("/Window.FlutterInit", {});
  ApplicationWindow& window = startWindow();
  EXPECT_EQ(window.state(), WindowState::inited);
  EXPECT_EQ(System::instance().appVersion(), "");
  EXPECT_EQ(Prefs::instance().author(), "");
  EXPECT_EQ(tabModel->restoredTabs, json::array());
  // Documents from a start reply open only after a delay, so the time is moved well past it before
  // checking that none were opened.
  loop.advance(1s);
  EXPECT_TRUE(tabModel->opened.empty());
}

TEST_F(WindowTest, MistypedStartValuesAreReplaced) {
  // Each value has the wrong type: a string for the tabs, an array for the preferences, a number
  // for the name, a string for the documents. Each counts as absent, and one bad value does not
  // stop the start.
  startWindow(json{{"tabs", "home"}, {"prefs", json::array({1})}, {"userName", 42}, {"openURLs", "a.pdf"}});
  EXPECT_EQ(tabModel->restoredTabs, json::array());
  EXPECT_EQ(Prefs::instance().author(), "");
  loop.advance(1s);
  EXPECT_TRUE(tabModel->opened.empty());
}

TEST_F(WindowTest, ASecondInitSendsNothingAndOnlyNotifies) {
  ApplicationWindow& window = startWindow();
  int notified = 0;
  // The listener is added after the first start, so the count covers only the second init() call.
  window.addListener([&] { ++notified; });
  ui::unawaited(window.init());
  loop.runUntilIdle();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(host.receivedNamed("/Window.FlutterInit").size(), 1u);
  EXPECT_EQ(processor->inits, 1);
}

TEST_F(WindowTest, DocumentsOfTheStartOpenAShortWhileLater) {
  // The 3 is no string and is dropped, while the two names around it are opened together in one
  // call.
  startWindow(json{{"openURLs", {"a.pdf", 3, "b.pdf"}}});
  // The two steps mark the edge of the delay: nothing has been opened after 99 ms, and the
  // documents are there at exactly 100 ms.
  loop.advance(99ms);
  EXPECT_TRUE(tabModel->opened.empty());
  loop.advance(1ms);
  EXPECT_EQ(tabModel->opened, (std::vector<std::vector<std::string>>{{"a.pdf", "b.pdf"}}));
}

TEST_F(WindowTest, DocumentsOpenHereEvenWhenANewWindowIsAskedFor) {
  // The preference asks for a new window, yet the documents named in the start reply go to this
  // window's own tab model.
  startWindow(json{{"prefs", {{"openDocumentInNewWindow", true}}}, {"openURLs", {"a.pdf"}}});
  loop.advance(100ms);
  EXPECT_EQ(tabModel->opened, (std::vector<std::vector<std::string>>{{"a.pdf"}}));
}

TEST_F(WindowTest, TheOlderReleasesStateIsTakenOverOnce) {
  json legacyTabs = json::array({json{{"type", "workspace"}, {"url", "/old.pdf"}}});
  // The reply's own tab list is empty, so the tabs seen below can only come from the older state,
  // just as the dark theme comes from its "isDark".
  startWindow(json{{"tabs", json::array()}, {"legacyV3", {{"isDark", true}, {"tabs", legacyTabs}}}});
  EXPECT_EQ(tabModel->restoredTabs, legacyTabs);
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::dark);
  EXPECT_TRUE(Prefs::instance().hasMigratedLegacyV3());
  loop.runUntilIdle();
  // The host's stored preferences must hold the date as well as the theme, since that date is what
  // keeps the next start from migrating again.
  json stored = host.store("prefs");
  EXPECT_EQ(stored["themeMode"], "dark");
  EXPECT_TRUE(stored["migrateLegacyV3Date"].is_string());
}

TEST_F(WindowTest, AMigratedStartIsNotMigratedAgain) {
  // The date alone blocks the migration. The older state below would otherwise give a dark theme
  // and one tab, so both checks would notice if it were taken over.
  json prefs{{"migrateLegacyV3Date", "2024-01-02 03:04:05.678"}};
  startWindow(json{{"prefs", prefs}, {"legacyV3", {{"isDark", true}, {"tabs", json::array({1})}}}});
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::system);
  EXPECT_EQ(tabModel->restoredTabs, json::array());
}

TEST_F(WindowTest, ALegacyValueThatIsNoMapOnlyWarns) {
  startWindow(json{{"legacyV3", nullptr}});
  // The exact count shows that a null value leads to log lines only. Nothing is recorded as
  // migrated, so a later start can still take over a proper state.
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(logged("Migrate V3 prefs ..."));
  EXPECT_FALSE(Prefs::instance().hasMigratedLegacyV3());
}

TEST_F(WindowTest, AMistypedLegacyValueIsReportedAndNotRecorded) {
  // "isDark" must be a boolean. The error is reported once, the theme stays at its default, and no
  // date is stored for a migration that did not succeed.
  startWindow(json{{"legacyV3", {{"isDark", "yes"}}}});
  EXPECT_EQ(log.reports().size(), 1u);
  EXPECT_FALSE(Prefs::instance().hasMigratedLegacyV3());
  EXPECT_EQ(Prefs::instance().themeMode(), ThemeMode::system);
}

TEST_F(WindowTest, BrightnessAndLocaleFollowThePreferencesAndTheSystem) {
  // This is set before the start because the window takes its first brightness from the system
  // while the theme mode is left at its default.
  platform->brightness = Brightness::dark;
  ApplicationWindow& window = startWindow();
  EXPECT_EQ(window.brightness(), Brightness::dark);
  int brightnessChanges = 0;
  window.brightnessNotifier().addListener([&] { ++brightnessChanges; });

  platform->brightness = Brightness::light;
  // Changing the field alone tells nobody; the window reads the system's brightness again when
  // this notification reaches it.
  platform->changes.notifyListeners();
  EXPECT_EQ(window.brightness(), Brightness::light);

  Prefs::instance().setThemeMode(ThemeMode::dark);
  Prefs::instance().setAuthor("Grace");  // no change of brightness
  EXPECT_EQ(window.brightness(), Brightness::dark);
  // The two changes are dark to light by the system and light to dark by the preference. Setting
  // the author notifies the preferences' listeners too, but leaves the brightness as it is.
  EXPECT_EQ(brightnessChanges, 2);

  Prefs::instance().setLocale(ui::Locale("de", "AT"));
  EXPECT_EQ(window.localeNotifier().value(), ui::Locale("de", "AT"));
  Prefs::instance().setLocale(std::nullopt);
  EXPECT_EQ(window.localeNotifier().value(), std::nullopt);
}

TEST_F(WindowTest, HostEventsSetTheFrameState) {
  ApplicationWindow& window = startWindow();
  struct Case {
    json event;
    bool maximized;
    bool fullScreen;
  };
  // The rows build on each other, since one window receives them all. Full screen, once entered,
  // lasts through the unrelated key event until the exit event, and maximized stays true until a
  // resize reports false.
  for (const Case& c : std::vector<Case>{
           {json{{"_name", "/Window.OnResized"}, {"maximized", true}}, true, false},
           {json{{"_name", "/Window.OnResized"}, {"maximized", "yes"}}, true, false},
           {json{{"_name", "/Window.OnEnterFullScreen"}}, true, true},
           {json{{"_name", "/Window.OnBecomeKey"}}, true, true},
           {json{{"_name", "/Window.OnExitFullScreen"}}, true, false},
           {json{{"_name", "/Window.OnResized"}, {"maximized", false}}, false, false},
       }) {
    host.send(c.event);
    loop.runUntilIdle();
    EXPECT_EQ(window.maximized().value(), c.maximized) << c.event;
    EXPECT_EQ(window.isFullScreen(), c.fullScreen) << c.event;
  }
}

TEST_F(WindowTest, MenuValidationAnswersOnlyForKnownIntents) {
  // The first set decides whether the host gets an answer at all, the second what the answer says.
  // Of the four messages below, the unknown name and the number 3 get none, so two answers remain.
  commands->known = {"PrefsIntent", "AboutIntent"};
  commands->enabled = {"PrefsIntent"};
  startWindow();
  host.send(json{{"_name", "/Menu.OnValidateItem"}, {"intent", "PrefsIntent"}, {"menuItemId", 7}});
  host.send(json{{"_name", "/Menu.OnValidateItem"}, {"intent", "AboutIntent"}, {"menuItemId", 8}});
  host.send(json{{"_name", "/Menu.OnValidateItem"}, {"intent", "UnknownIntent"}, {"menuItemId", 9}});
  host.send(json{{"_name", "/Menu.OnValidateItem"}, {"intent", 3}, {"menuItemId", 10}});
  loop.runUntilIdle();
  auto answers = host.receivedNamed("/Menu.SetItemEnabled");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["enabled"], true);
  EXPECT_EQ(answers[0]["menuItemId"], 7);
  EXPECT_EQ(answers[0]["intent"], "PrefsIntent ( Native )");
  EXPECT_EQ(answers[1]["enabled"], false);
  EXPECT_EQ(commands->resolvedParams[0]["menuItemId"], 7) << "the intent is made from the message's keys";
}

TEST_F(WindowTest, InvokedActionsAreDispatchedFromTheFocus) {
  commands->known = {"TabNextIntent"};
  startWindow();
  host.send(json{{"_name", "/InvokeAction"}, {"intent", "TabNextIntent"}});
  host.send(json{{"_name", "/InvokeAction"}, {"intent", "Nothing"}});
  loop.runUntilIdle();
  ASSERT_EQ(commands->dispatched.size(), 1u);
  EXPECT_EQ(commands->dispatched[0].first, "TabNextIntent");
  // An action invoked by the host is dispatched with a null context, unlike a popup choice, which
  // is dispatched with the window's root context.
  EXPECT_EQ(commands->dispatched[0].second, nullptr);
}

TEST_F(WindowTest, DraggedFilesMakeASessionAndOpenWhenDropped) {
  ApplicationWindow& window = startWindow();
  int windowNotified = 0;
  window.addListener([&] { ++windowNotified; });

  window.handleDraggingIntent(DraggingEnteredIntent({10, 20}));
  ASSERT_NE(window.urlDraggingSession(), nullptr);
  int sessionNotified = 0;
  // This listener belongs to the current session object only. The exit below ends that session,
  // and the next drag to enter makes a new one.
  window.urlDraggingSession()->addListener([&] { ++sessionNotified; });
  window.handleDraggingIntent(DraggingUpdatedIntent({11, 20}));
  EXPECT_EQ(sessionNotified, 1);
  window.handleDraggingIntent(DraggingExitedIntent());
  EXPECT_EQ(window.urlDraggingSession(), nullptr);

  window.handleDraggingIntent(DraggingEnteredIntent());
  window.handleDraggingIntent(PerformDragOperationIntent({"/a.pdf", "/b.pdf"}));
  EXPECT_EQ(window.urlDraggingSession(), nullptr);
  // Dropped files are handed to the tab model within the call itself: neither the loop nor the
  // clock moves first, in contrast to the documents of a start reply.
  EXPECT_EQ(tabModel->opened, (std::vector<std::vector<std::string>>{{"/a.pdf", "/b.pdf"}}));
  EXPECT_EQ(windowNotified, 5);

  window.handleDraggingIntent(testing::NamedIntent("PrefsIntent"));
  // Five drag intents have brought the count to five, and an intent that has nothing to do with
  // dragging must not add to it.
  EXPECT_EQ(windowNotified, 5);
}

TEST_F(WindowTest, TitlebarToggleIsTraced) {
  ApplicationWindow& window = startWindow();
  EXPECT_TRUE(window.titlebarVisible().value());
  window.toggleTitlebar();
  EXPECT_FALSE(window.titlebarVisible().value());
  EXPECT_EQ(tracer->calls.back(), "event /toggle_titlebar");
}

// A tab that refuses to close keeps the window open; one that saves or
// discards lets the close go on to the end.
TEST_F(WindowTest, CloseRequestRunsTheThreeSteps) {
  for (CloseAllOutcome outcome : {CloseAllOutcome::userCancels, CloseAllOutcome::saved, CloseAllOutcome::discarded}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    // The three rounds share one fixture, so the process-wide instances, the window and the
    // recorded calls are all reset first. Messages left from an earlier round would break the
    // exact counts below.
    SearchHistoryManager::resetForTesting();
    Prefs::resetForTesting();
    window.reset();
    System::resetForTesting();
    host.clearReceived();
    tracer->calls.clear();

    ApplicationWindow& closing = startWindow();
    json tabs = json::array({json{{"type", "workspace"}, {"url", "/a.pdf"}, {"selected", true}}});
    tabModel->tabs = tabs;
    tabModel->closeAllOutcome = outcome;
    ui::unawaited(closing.closeWindow());
    loop.runUntilIdle();

    if (outcome == CloseAllOutcome::userCancels) {
      EXPECT_EQ(closing.state(), WindowState::inited);
      EXPECT_EQ(closing.savedTabs(), nullptr);
      EXPECT_EQ(host.receivedNamed("/Window.FlutterDidCancelClosing").size(), 1u);
      EXPECT_TRUE(host.receivedNamed("/Window.SaveAndHide").empty());
      EXPECT_TRUE(logged("User cancel window closing!"));
      EXPECT_EQ(tracer->calls, (std::vector<std::string>{"start", "onShouldCloseWindow", "onCancelCloseWindow"}));
      // A cancelled close leaves the window open, so the checks for saving and disposal do not
      // apply to this round.
      continue;
    }
    EXPECT_EQ(closing.state(), WindowState::closed);
    auto saved = host.receivedNamed("/Window.SaveAndHide");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["state"], (json{{"tabs", tabs}})) << "the tabs as they were when closing began";
    EXPECT_EQ(tabModel->saveCount, 1);
    EXPECT_EQ(tracer->calls, (std::vector<std::string>{"start", "onShouldCloseWindow", "onWillCloseWindow"}));

    // Closed is not yet the end: the window waits for the tab model to report that its tabs are
    // disposed. Only then does it close the processor, send "/Close" and shut its channel.
    tabModel->callbacks.didFinishDisposingAllTabs();
    loop.runUntilIdle();
    EXPECT_EQ(closing.state(), WindowState::disposed);
    EXPECT_EQ(processor->closes, 1);
    EXPECT_EQ(host.receivedNamed("/Close").size(), 1u);
    EXPECT_TRUE(closing.channel().isClosed());
    // The reset at the top of the loop does not cover this counter, and the next round expects
    // exactly one close again.
    processor->closes = 0;
  }
}

TEST_F(WindowTest, ClosingTheLastTabSavesThatTab) {
  ApplicationWindow& window = startWindow();
  tabModel->tabs = json::array({json{{"type", "home"}, {"mode", "default"}, {"selected", true}}});
  // The tab model reports this by itself, with no close request before it, and the window goes
  // straight from inited to closed. The tab list must still be saved, so that the next start has
  // something to restore.
  tabModel->callbacks.didFinishClosingAllTabs();
  loop.runUntilIdle();
  EXPECT_EQ(window.state(), WindowState::closed);
  auto saved = host.receivedNamed("/Window.SaveAndHide");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0]["state"]["tabs"], tabModel->tabs);
  EXPECT_TRUE(logged("[Window] ********* _didFinishClosingAllTabs() *********"));
}

TEST_F(WindowTest, ARepeatedCloseRequestOnlyRunsTheTracerHook) {
  ApplicationWindow& window = startWindow();
  tabModel->closeAllOutcome = CloseAllOutcome::saved;
  ui::unawaited(window.closeWindow());
  loop.runUntilIdle();
  // The window is already closed when the host asks again. The tracer hook runs a second time, but
  // the tab model is not asked to close its tabs again.
  host.send(json{{"_name", "/Window.OnShouldClose"}});
  loop.runUntilIdle();
  EXPECT_EQ(tabModel->closeAllCount, 1);
  EXPECT_EQ(std::count(tracer->calls.begin(), tracer->calls.end(), "onShouldCloseWindow"), 2);
}

TEST_F(WindowTest, TheHostCallingOffAPendingCloseReopensTheWindow) {
  ApplicationWindow& window = startWindow();
  // With no close under way, the host's cancel message must leave the state alone.
  host.send(json{{"_name", "/Window.FlutterDidCancelClosing"}});
  loop.runUntilIdle();
  EXPECT_EQ(window.state(), WindowState::inited);

  // The tab model now gives no answer, which holds the window in the closing state long enough for
  // the host's cancel to arrive and take it back to inited.
  tabModel->closeAllOutcome = CloseAllOutcome::pending;
  ui::unawaited(window.closeWindow());
  loop.runUntilIdle();
  EXPECT_EQ(window.state(), WindowState::closing);
  EXPECT_TRUE(window.isClosingOrLater());
  host.send(json{{"_name", "/Window.FlutterDidCancelClosing"}});
  loop.runUntilIdle();
  EXPECT_EQ(window.state(), WindowState::inited);
}

}  // namespace
}  // namespace folivra
