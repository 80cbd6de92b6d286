/*
 * Exercises the sidebar's model without drawing it: what it reads from a saved map, which widths
 * it takes, how tabs and commands change it, and when it signals that an outline item is to be
 * added. Tests that need a loaded document go through `loaded`, which builds a workspace from a
 * saved map, finishes its loading on a virtual loop and then starts counting notifications. Delays
 * pass by moving that loop on, so no test waits in real time.
 */
#include "workspace/arena/sidebar/sidebar_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "tests/support/fake_workspace.h"
#include "ui/foundation/virtual_event_loop.h"

namespace folivra {
namespace {

using nlohmann::json;

class SidebarDataTest : public ::testing::Test {
 protected:
  // The next call replaces `workspace`, so a reference from an earlier call must not be used after
  // it.
  SidebarData& loaded(const json& state = json::object()) {
    workspace = std::make_unique<testing::FakeWorkspace>("a.pdf", json{{"sidebar", state}});
    ui::unawaited(workspace->ensureLoaded());
    loop.runUntilIdle();
    // Zeroed before the listener is added, so that each call starts its count afresh and nothing
    // sent while loading is included.
    notices = 0;
    (void)workspace->sidebar().addListener([this] { ++notices; });
    return workspace->sidebar();
  }

  // Declared before `workspace` and so destroyed after it: the workspace can still reach the loop
  // while it is torn down.
  ui::VirtualEventLoop loop;
  std::unique_ptr<testing::FakeWorkspace> workspace;
  int notices = 0;
};

TEST_F(SidebarDataTest, ReadsTheSavedMapWithDefaults) {
  struct Case {
    json state;
    json expected;
  } cases[] = {
      {json::object(), {{"visible", false}, {"width", 220.0}, {"activeTab", "thumbs"}}},
      {{{"visible", true}, {"width", 250}, {"activeTab", "outline"}},
       {{"visible", true}, {"width", 250.0}, {"activeTab", "outline"}}},
      {{{"visible", "yes"}, {"width", "wide"}, {"activeTab", "pages"}},
       {{"visible", false}, {"width", 220.0}, {"activeTab", "thumbs"}}},
      // Widths the setter would refuse read as the default.
      {{{"width", 120}}, {{"visible", false}, {"width", 220.0}, {"activeTab", "thumbs"}}},
      {{{"width", 400.5}}, {{"visible", false}, {"width", 220.0}, {"activeTab", "thumbs"}}},
  };
  // Each bad value falls back by itself: "wide" gives 220 and the unknown tab "pages" gives
  // "thumbs".
  for (const Case& c : cases) EXPECT_EQ(loaded(c.state).state(), c.expected) << c.state;
}

TEST_F(SidebarDataTest, WidthRequestsOutsideTheRangeAreIgnoredAndNarrowOnesClose) {
  struct Case {
    double requested;
    double width;
    bool visible;
    int notices;
  } cases[] = {{179.9, 300, true, 0}, {400.1, 300, true, 0}, {180, 220, false, 1},
               {187.9, 220, false, 1}, {188, 188, true, 1},  {400, 400, true, 1}};
  // From an open sidebar 300 wide, 179.9 and 400.1 change nothing, 180 and 187.9 close it and put
  // the width back to 220, and 188 and 400 are taken. Closing alters both width and visibility but
  // notifies once.
  for (const Case& c : cases) {
    SidebarData& sidebar = loaded({{"visible", true}, {"width", 300}});
    sidebar.setWidth(c.requested);
    EXPECT_EQ(sidebar.width(), c.width) << c.requested;
    EXPECT_EQ(sidebar.visible(), c.visible) << c.requested;
    EXPECT_EQ(notices, c.notices) << c.requested;
  }
}

TEST_F(SidebarDataTest, ShowsOnlyOnceTheDocumentHasLoaded) {
  // Nothing loads this workspace, so the saved `visible` has no effect yet and `toggle` is
  // refused.
  testing::FakeWorkspace loading("a.pdf", json{{"sidebar", {{"visible", true}}}});
  EXPECT_FALSE(loading.sidebar().visible());
  EXPECT_FALSE(loading.sidebar().toggle());
  EXPECT_FALSE(loading.sidebar().visibleFlag());
  EXPECT_EQ(loading.sidebar().state()["visible"], false);
}

TEST_F(SidebarDataTest, TabsAndCommands) {
  SidebarData& sidebar = loaded({{"activeTab", "outline"}});
  sidebar.setActiveTab(SidebarTabs::outline);
  EXPECT_FALSE(sidebar.visible()) << "the active tab changes nothing";
  EXPECT_EQ(notices, 0);

  sidebar.toggleWithIntent(SidebarOutlineIntent());
  EXPECT_TRUE(sidebar.visible());
  EXPECT_EQ(sidebar.activeTab().toString(), "#0.outline");
  sidebar.toggleWithIntent(SidebarAnnotationsIntent());
  EXPECT_EQ(sidebar.activeTab().name, "annotations");
  sidebar.toggleWithIntent(SidebarNoneIntent());
  EXPECT_FALSE(sidebar.visible());
  // Unlike choosing the active tab again, choosing a different one opens a hidden sidebar.
  sidebar.setActiveTab(SidebarTabs::thumbs);
  EXPECT_TRUE(sidebar.visible());
  EXPECT_EQ(sidebar.state()["activeTab"], "thumbs");
}

TEST_F(SidebarDataTest, AddingAnOutlineItemOpensTheOutlineAndSignalsOnceItIsBuilt) {
  SidebarData& hidden = loaded({{"activeTab", "outline"}});
  hidden.addOutlineItemWithCurrentSelection();
  EXPECT_TRUE(hidden.visible());
  // A sidebar that has to open first holds the signal back for 300 ms.
  loop.advance(std::chrono::milliseconds(299));
  EXPECT_EQ(hidden.addOutlineNotifier().value(), 0);
  loop.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(hidden.addOutlineNotifier().value(), 1);

  hidden.addOutlineItemWithCurrentSelection();
  loop.runUntilIdle();
  EXPECT_EQ(hidden.addOutlineNotifier().value(), 2) << "a shown sidebar signals on the next turn";
}

}  // namespace
}  // namespace folivra
