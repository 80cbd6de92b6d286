/*
 * Drives the sidebar as drawn and checks that its body, pages, keyboard focus and draggable edge
 * follow the model. Tests change the model or tap and drag, let the animation's time pass with
 * `settle`, and then measure the widgets. Measuring sooner would catch an animation midway, which
 * the first test does on purpose.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/intents.h"
#include "base/src/svg_icon.h"
#include "controls/draggable_vertical_divider.h"
#include "tests/support/sidebar_fixture.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/key.h"
#include "ui/widgets/page_view.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/thumb_contents.h"

namespace folivra {
namespace {

class SidebarFrameTest : public testing::SidebarFixture {
 protected:
  // The body can be found while the sidebar is hidden too, and then measures 0.
  double bodyWidth() { return tester->getSize(ui::find::byKey(ui::ValueKey("SidebarBody"))).width; }
  bool pagesBuilt() { return tester->any(ui::find::byType<ui::PageView>()); }
  // Waits out the page turn, because `showsPageOf` compares left edges exactly and would fail on a
  // page still sliding.
  void tapTab(const SidebarTab& tab) {
    tester->tap(ui::find::byKey(ui::ValueKey("SidebarTab/" + std::string(tab.name))));
    settle(Sidebar::kPageTurnTime);
  }
  // The page the view shows: the one whose left edge is the body's.
  bool showsPageOf(const SidebarTab& tab) {
    // A page that is not built has no context, so that is checked before its rectangle is read.
    const ui::FocusScopeNode& node = sidebar().focusNode(tab);
    return node.context() && node.rect().left == tester->getRect(ui::find::byKey(ui::ValueKey("SidebarBody"))).left;
  }
};

TEST_F(SidebarFrameTest, ANeverShownSidebarBuildsNoPageAndShowingAndHidingAnimate) {
  show();
  EXPECT_EQ(bodyWidth(), 0);
  EXPECT_FALSE(pagesBuilt());
  // A width change of a hidden sidebar builds nothing either.
  sidebar().setWidth(300);
  settle(Sidebar::kOpenTime);
  EXPECT_FALSE(pagesBuilt());

  struct Case {
    bool visible;
    double from;
    double to;
  };
  // The rows build on each other: the first opens to the 300 set while hidden, the second closes
  // from there. Halfway, the width must lie strictly between the two ends, so a jump without
  // animation fails.
  for (const Case& c : std::vector<Case>{{true, 0, 300}, {false, 300, 0}}) {
    sidebar().setVisible(c.visible);
    settle(Sidebar::kOpenTime / 2);
    const double halfway = bodyWidth();
    EXPECT_GT(halfway, std::min(c.from, c.to)) << c.visible;
    EXPECT_LT(halfway, std::max(c.from, c.to)) << c.visible;
    settle(Sidebar::kOpenTime);
    EXPECT_EQ(bodyWidth(), c.to) << c.visible;
    // Built once shown, kept while hidden.
    EXPECT_TRUE(pagesBuilt()) << c.visible;
    EXPECT_TRUE(tester->any(ui::find::byType<ThumbContents>())) << c.visible;
  }
}

TEST_F(SidebarFrameTest, TabButtonsTurnThePagesAndMoveTheFocusIntoTheNewPage) {
  // Made visible before the first frame, so the sidebar starts open with the thumbnails focused.
  sidebar().setVisible(true);
  show();
  settle(Sidebar::kOpenTime);
  ASSERT_TRUE(showsPageOf(SidebarTabs::thumbs));
  ASSERT_TRUE(sidebar().focusNode(SidebarTabs::thumbs).hasFocus());
  // Counted from here, so that the opening above is left out.
  int notices = 0;
  (void)sidebar().addListener([&] { ++notices; });

  struct Case {
    const SidebarTab& tapped;
    const SidebarTab& shown;
    int notices;
  };
  // The counts are running totals: tapping the tab already shown, as in the first and fourth rows,
  // adds nothing.
  for (const Case& c : std::vector<Case>{{SidebarTabs::thumbs, SidebarTabs::thumbs, 0},
                                        {SidebarTabs::outline, SidebarTabs::outline, 1},
                                        {SidebarTabs::annotations, SidebarTabs::annotations, 2},
                                        {SidebarTabs::annotations, SidebarTabs::annotations, 2},
                                        {SidebarTabs::thumbs, SidebarTabs::thumbs, 3}}) {
    tapTab(c.tapped);
    EXPECT_EQ(sidebar().activeTab(), c.shown) << c.tapped.toString();
    EXPECT_EQ(notices, c.notices) << c.tapped.toString();
    EXPECT_TRUE(showsPageOf(c.shown)) << c.tapped.toString();
    EXPECT_TRUE(sidebar().focusNode(c.shown).hasFocus()) << c.tapped.toString();
  }
}

TEST_F(SidebarFrameTest, ACommandOnAHiddenSidebarOpensItOnItsPageWithTheFocus) {
  show();
  sidebar().toggleWithIntent(SidebarOutlineIntent());
  settle(Sidebar::kOpenTime);
  // No width was saved or set, so it opens at the default.
  EXPECT_EQ(bodyWidth(), 220);
  EXPECT_TRUE(showsPageOf(SidebarTabs::outline));
  EXPECT_TRUE(sidebar().focusNode(SidebarTabs::outline).hasFocus());
  // Hidden again, the sidebar leaves the keyboard where it is.
  ui::FocusNode elsewhere;
  // Hung directly on the root scope, this node lies outside the sidebar and takes the focus from
  // its page.
  elsewhere.attach(ui::FocusManager::instance()->rootScope());
  elsewhere.requestFocus();
  settle();
  // The command left the sidebar open, so this toggle closes it.
  sidebar().toggle();
  settle(Sidebar::kOpenTime);
  EXPECT_TRUE(elsewhere.hasPrimaryFocus());
}

TEST_F(SidebarFrameTest, TheEdgeShowsWhileEitherSidePanelDoes) {
  show();
  struct Case {
    bool sidebar;
    bool pad;
    double edge;
  };
  // Both panels share one edge: with both open it is still 5 wide, not 10.
  for (const Case& c :
       std::vector<Case>{{false, false, 0}, {true, false, 5}, {false, true, 5}, {true, true, 5}}) {
    sidebar().setVisible(c.sidebar);
    tab->searcher().setVisible(c.pad);
    settle(Sidebar::kOpenTime);
    EXPECT_EQ(tester->getSize(ui::find::byType<DraggableVerticalDivider>()).width, c.edge)
        << c.sidebar << c.pad;
  }
}

TEST_F(SidebarFrameTest, DraggingTheEdgeResizesWithinTheLimitsOrCloses) {
  show();
  struct Case {
    double dx;
    double width;
    bool visible;
  };
  // Starting at 220, 50 gives 270. 180 gives 400, exactly the upper limit. -35 gives 185, narrow
  // enough to close, which returns the stored width to 220.
  for (const Case& c : std::vector<Case>{{50, 270, true}, {180, 400, true}, {-35, 220, false}}) {
    // Undoes the previous row, which may have left another width or a closed sidebar.
    sidebar().setWidth(220);
    sidebar().setVisible(true);
    settle(Sidebar::kOpenTime);
    // Read after settling, since the edge moves with the body and the drag must start on it.
    const ui::Rect edge = tester->getRect(ui::find::byType<DraggableVerticalDivider>());
    tester->dragFrom(edge.center(), {c.dx, 0});
    settle(Sidebar::kOpenTime);
    EXPECT_EQ(sidebar().width(), c.width) << c.dx;
    EXPECT_EQ(sidebar().visible(), c.visible) << c.dx;
    EXPECT_EQ(bodyWidth(), c.visible ? c.width : 0) << c.dx;
  }
}

}  // namespace
}  // namespace folivra
