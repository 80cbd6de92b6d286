// The application menu: its whole tree as the host receives it, its states
// on a Home tab and a document tab, its texts in the current language, and
// where the commands chosen from it run.

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "about_dialog.h"
#include "actions/intents.h"
#include "l10n/app_localizations.h"
#include "menu/app_menu.h"
#include "menu/app_menu_button.h"
#include "pdf/src/app_texts.h"
#include "prefs.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/root_screen_fixture.h"
#include "theme.h"
#include "ui/material/theme.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/flex_widgets.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/text.h"
#include "window_actions/application_actions.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// The packed menu, kept as a file that the host's tests read too.
json golden(const std::string& name) {
  std::ifstream file(std::string(test_paths::sourceDir()) + "/app/tests/golden/" + name);
  EXPECT_TRUE(file.good()) << name;
  return json::parse(file, nullptr, false);
}

// The items of the top menu's submenu of that id.
const json& submenuItems(const json& menu, const std::string& id) {
  for (const json& item : menu["items"]) {
    if (item.contains("submenu") && item["submenu"]["strId"] == id) return item["submenu"]["items"];
  }
  static const json none = json::array();
  ADD_FAILURE() << "no submenu " << id;
  return none;
}

class AppMenuTest : public testing::RootScreenFixture {
 protected:
  AppMenuTest() {
    ui::SystemLocales::instance().setLocales({ui::Locale("en")});
    tester.pump();
  }

  // Presses the menu button; the host answers with `chosen`.
  json popup(json chosen) {
    host.clearReceived();
    host.reply("/PopupMenu", std::move(chosen));
    tester.tap(ui::find::byType<AppMenuButton>());
    tester.pump();
    auto requests = host.receivedNamed("/PopupMenu");
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? json() : requests[0];
  }
};

TEST_F(AppMenuTest, TheWholeMenuOnAHomeTabAndOnADocumentTab) {
  EXPECT_EQ(buildAppMenu(false).packMenu(true), golden("app_menu_home_tab.json"));
  EXPECT_EQ(buildAppMenu(true).packMenu(true), golden("app_menu_document_tab.json"));
}

TEST_F(AppMenuTest, CloseTabIsDisabledOnTheHomeTabWhileItsKeyStillWorks) {
  const json menu = buildAppMenu(false).packMenu(true);
  const json& file = submenuItems(menu, "file");
  const auto closeTab =
      std::ranges::find(file, json("TabCloseIntent"), [](const json& item) { return item.value("intent", json()); });
  ASSERT_NE(closeTab, file.end());
  EXPECT_EQ(*closeTab, json::parse(R"({"label": "Close Tab", "intent": "TabCloseIntent", "enabled": false,
                                       "keyEquivalent": "w", "keyModifiers": 8})"));
  EXPECT_TRUE(tester.sendKey(Key::keyW, {.control = true})) << "the key finds the always enabled action";
}

TEST_F(AppMenuTest, TextsFollowTheLanguageAtTheNextOpening) {
  const json english = buildAppMenu(false).packMenu(true);
  Prefs::instance().setLocale(ui::Locale("fr"));
  tester.pump();
  const json french = buildAppMenu(false).packMenu(true);
  const auto texts = currentAppLocalizations();
  ASSERT_EQ(texts->localeName(), "fr");
  EXPECT_NE(french["items"][0]["submenu"]["label"], english["items"][0]["submenu"]["label"]);
  EXPECT_EQ(french["items"][0]["submenu"]["label"], std::string(texts->file()));
  EXPECT_EQ(submenuItems(french, "view")[0]["label"], std::string(texts->singlePage()));
  // The about item names the product wherever its text has the marker.
  const std::string about = french["items"][11]["label"];
  EXPECT_EQ(about, withAppName(texts->aboutApp()));
  EXPECT_NE(about.find("Folivra"), std::string::npos);
  EXPECT_EQ(english["items"][11]["label"], "About Folivra");
}

TEST_F(AppMenuTest, TheButtonOpensTheMenuBelowItselfAndRunsTheChoice) {
  const ui::Rect button = tester.getRect(ui::find::byType<AppMenuButton>());
  const json request = popup({{"intent", "AboutIntent"}});
  EXPECT_EQ(request["menu"], golden("app_menu_home_tab.json")) << "no document tab is selected";
  EXPECT_EQ(request["position"], json({button.left, button.bottom + 8}));
  EXPECT_TRUE(tester.any(ui::find::byType<AboutAppDialog>()));
}

// The host passes the press that closes the menu on to the window before
// the menu answers: on the button that press only closes the menu, and the
// next press opens it again.
TEST_F(AppMenuTest, APressThatClosesTheMenuDoesNotOpenItAgain) {
  const ui::Offset button = tester.getCenter(ui::find::byType<AppMenuButton>());
  ui::TestGesture closing = tester.createGesture();
  bool pressedWhileOpen = false;
  host.reply("/PopupMenu", [&](const json&) {
    if (!std::exchange(pressedWhileOpen, true)) closing.down(button);
    return json::object();  // dismissed
  });
  tester.tapAt(button);
  tester.pump();
  ASSERT_TRUE(pressedWhileOpen);
  closing.up();
  tester.pump();
  EXPECT_EQ(host.receivedNamed("/PopupMenu").size(), 1u) << "the closing click opened the menu again";
  tester.tapAt(button);
  tester.pump();
  EXPECT_EQ(host.receivedNamed("/PopupMenu").size(), 2u);
}

TEST_F(AppMenuTest, RepliesThatNameNoItemRunNothing) {
  ASSERT_TRUE(window->titlebarVisible().value());
  for (const json& reply : {json::object(), json{{"intent", ""}}, json{{"intent", "ViewZoom200Intent"}}}) {
    popup(reply);
    EXPECT_TRUE(window->titlebarVisible().value()) << reply;
    EXPECT_FALSE(tester.any(ui::find::byType<AboutAppDialog>())) << reply;
  }
  popup({{"intent", "ViewToggleTitlebarIntent"}});
  EXPECT_FALSE(window->titlebarVisible().value());
}

TEST_F(AppMenuTest, EditingCommandsActWhereTheFocusIsAndTheOthersFromTheButton) {
  // A document tab: its menu enables the editing commands.
  testing::FakeWorkspace document("a.pdf");
  tabModel->selected = &document;
  ui::FocusNode view({.debugLabel = "document view"});  // outlives the tree that shows it
  std::vector<std::string> runs;
  auto record = [&](std::string run) {
    return std::make_shared<SimpleCallbackAction>([&runs, run] { runs.push_back(run); });
  };
  tester.pumpWidget(ui::Theme({
      .data = MyThemeManager::light(),
      .child = testing::withAppTexts(ui::Directionality({
          .child = ui::Actions({
              .actions = ApplicationActionManager::instance().actions(),
              .child = ui::Column({.children = {
                                       AppMenuButton(),
                                       ui::Actions({
                                           .actions = {bindAction<UndoIntent>(record("view: undo")),
                                                       bindAction<CopyIntent>(record("view: copy")),
                                                       bindAction<SelectAllIntent>(record("view: select all")),
                                                       bindAction<ViewToggleTitlebarIntent>(record("view: toolbar"))},
                                           .child = ui::Focus({.focusNode = &view,
                                                               .autofocus = true,
                                                               .child = ui::SizedBox({.width = 100, .height = 100})}),
                                       }),
                                   }}),
          }),
      })),
  }));
  ASSERT_TRUE(view.hasPrimaryFocus());
  // Undo too: the view's own, which steps a field being typed into, not the
  // document's at the root.
  popup({{"intent", "UndoIntent"}});
  popup({{"intent", "CopyIntent"}});
  popup({{"intent", "SelectAllIntent"}});
  EXPECT_EQ(runs, (std::vector<std::string>{"view: undo", "view: copy", "view: select all"}));
  // Any other command starts at the button, above the focused view's map.
  ASSERT_TRUE(window->titlebarVisible().value());
  popup({{"intent", "ViewToggleTitlebarIntent"}});
  EXPECT_FALSE(window->titlebarVisible().value());
  EXPECT_EQ(runs.size(), 3u);
  tester.pumpWidget(ui::SizedBox::shrink());  // before the focus node goes
  tabModel->selected = nullptr;
}

}  // namespace
}  // namespace folivra
