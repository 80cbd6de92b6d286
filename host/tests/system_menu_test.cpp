#include <gtest/gtest.h>

#include "host/core/system_menu.h"
#include "host/os/fake/fake_menu_presenter.h"
#include "window_test_host.h"

namespace gui {
namespace {

using nlohmann::json;

// An item as label and kind: "-" for a separator, else "label=intent".
std::vector<std::string> Described(const NativeMenu& menu) {
  std::vector<std::string> items;
  for (const NativeMenuItem& item : menu.items) {
    items.push_back(item.kind == NativeMenuItem::Kind::divider
                        ? "-"
                        : item.label + "=" + item.intent + (item.enabled ? "" : " (disabled)"));
  }
  return items;
}

TEST(SystemMenu, OffersMaximizeOrRestoreByTheWindowsState) {
  EXPECT_EQ(Described(SystemMenu(false)),
            (std::vector<std::string>{"Minimize=Minimize", "Maximize=Maximize", "-", "Close=Close"}));
  EXPECT_EQ(Described(SystemMenu(true)),
            (std::vector<std::string>{"Minimize=Minimize", "Restore=Restore", "-", "Close=Close"}));
}

class SystemMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.context.menuPresenter = &menus;
    manager.RestoreWindows({});
    host.request({{"_name", "/Window.FlutterInit"}});
    host.messages();
  }

  // Opens the menu as the application asks for it and gives what was shown.
  FakeMenuPresenter::Shown& open(bool atPointer) {
    host.request({{"_name", "/Window.ShowSystemMenu"}, {"atPointer", atPointer}});
    return menus.shown.back();
  }

  WindowTestHost host;
  FakeMenuPresenter menus;
  WindowManager manager{host.context};
};

TEST_F(SystemMenuTest, OpensAtThePointerOrAtTheWindowsCorner) {
  host.nativeWindow.currentRect = {120, 80, 1000, 700};
  host.cursor.at = {300, 400};
  EXPECT_EQ(open(true).at, (Point{300, 400}));
  EXPECT_EQ(open(false).at, (Point{120, 80}));

  // Alt+Space: at the corner, with the items for the window's state then.
  host.nativeWindow.maximized = true;
  host.nativeWindow.pressAltSpace();
  ASSERT_EQ(menus.shown.size(), 3u);
  EXPECT_EQ(menus.shown.back().at, (Point{120, 80}));
  EXPECT_EQ(menus.shown.back().menu.items[1].intent, kSystemMenuRestore);
  // Opening a menu changes nothing by itself.
  EXPECT_TRUE(host.messages().empty());
}

TEST_F(SystemMenuTest, EachChoiceActsOnTheWindow) {
  struct Case {
    const char* what;
    bool maximized;
    std::string choice;
    bool maximizedAfter;
    bool minimizedAfter;
    std::vector<json> messages;
  };
  const json resized = {{"_name", "/Window.OnResized"}, {"maximized", true}};
  const json restored = {{"_name", "/Window.OnResized"}, {"maximized", false}};
  const json shouldClose = {{"_name", "/Window.OnShouldClose"}};
  const Case cases[] = {
      {"minimize", false, "Minimize", false, true, {restored}},
      {"maximize", false, "Maximize", true, false, {resized}},
      {"restore", true, "Restore", false, false, {restored}},
      {"close asks the application", false, "Close", false, false, {shouldClose}},
      {"close of a maximised window", true, "Close", true, false, {shouldClose}},
      {"dismissed", false, "", false, false, {}},
      {"dismissed while maximised", true, "", true, false, {}},
  };
  for (const Case& c : cases) {
    host.nativeWindow.maximized = c.maximized;
    host.nativeWindow.minimized = false;
    host.nativeWindow.visible = true;
    open(false).done(c.choice);
    EXPECT_EQ(host.messages(), c.messages) << c.what;
    EXPECT_EQ(host.nativeWindow.maximized, c.maximizedAfter) << c.what;
    EXPECT_EQ(host.nativeWindow.minimized, c.minimizedAfter) << c.what;
    // Only the application closes its window.
    EXPECT_TRUE(host.nativeWindow.visible) << c.what;
    EXPECT_EQ(manager.Windows().size(), 1u) << c.what;
    EXPECT_EQ(host.loop.quits, 0) << c.what;
  }
}

// The menu stays open while the loop runs: the choice meets the window as it is then.
TEST_F(SystemMenuTest, AChoiceMeetsTheWindowAsItIsWhenChosen) {
  FakeMenuPresenter::Shown& shown = open(false);
  ASSERT_EQ(shown.menu.items[1].intent, kSystemMenuMaximize);
  host.nativeWindow.maximized = true;  // maximised meanwhile, by the title band
  shown.done("Maximize");
  EXPECT_TRUE(host.nativeWindow.maximized);
  EXPECT_TRUE(host.messages().empty());

  // A window closed meanwhile is left alone.
  auto late = std::move(open(false).done);
  host.request({{"_name", "/Close"}, {"_id", 1}});
  host.messages();
  late("Close");
  late = nullptr;
  EXPECT_TRUE(host.messages().empty());
  EXPECT_EQ(host.loop.quits, 0);
}

}  // namespace
}  // namespace gui
