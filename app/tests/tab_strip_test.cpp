// The tab strip: tab widths, the left bar, hover and the close button, and
// the context menu with the tab it was opened on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "actions/intents.h"
#include "controls/buttons.h"
#include "tabs/tab_view.h"
#include "tabs/tabbar.h"
#include "tests/support/title_band_fixture.h"
#include "top_band/top_band.h"
#include "ui/gestures/events.h"

namespace folivra {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class TabStripTest : public testing::TitleBandFixture {
 protected:
  ui::Finder tabView(int index) {
    TabData* wanted = tab(index).get();
    return ui::find::byWidgetPredicate([wanted](const ui::Widget& widget) {
      auto* view = dynamic_cast<const TabView*>(&widget);
      return view && view->tab.get() == wanted;
    });
  }

  static ui::Finder closeButton() {
    return ui::find::byWidgetPredicate([](const ui::Widget& widget) {
      auto* button = dynamic_cast<const MyIconButton*>(&widget);
      return button && button->args.debugLabel == "CloseTab";
    });
  }

  // Opens tab `index`'s context menu; the host answers with `chosen`.
  json contextMenu(int index, json chosen) {
    host.clearReceived();
    host.reply("/PopupMenu", std::move(chosen));
    tester.tapAt(tester.getCenter(tabView(index)), ui::kSecondaryButton);
    settle();
    auto requests = host.receivedNamed("/PopupMenu");
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? json() : requests[0]["menu"];
  }

  std::vector<std::string> urls() {
    std::vector<std::string> names;
    for (const TabPtr& each : tabs().tabs()) names.push_back(each->workspaceDocumentURL().value_or("home"));
    return names;
  }
};

TEST_F(TabStripTest, TabsShareTheWidthAndNeverGetNarrowerThan100) {
  struct Case {
    int count;
    bool titlebar;
    double width, leftBar;
  };
  for (const Case& c : {Case{3, true, 318, 0}, Case{12, true, 100, 0}, Case{3, false, 302, 48}}) {
    SCOPED_TRACE(std::to_string(c.count) + (c.titlebar ? " tabs, title bar" : " tabs, no title bar"));
    EXPECT_EQ(Tabbar::tabWidth(1000, c.leftBar, c.count), c.width);
  }

  std::vector<std::string> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back("doc" + std::to_string(i) + ".pdf");
  start(documents({twelve.begin(), twelve.begin() + 3}));
  EXPECT_EQ(tester.getRect(tabView(0)).left, 0);
  EXPECT_EQ(tester.getSize(tabView(1)).width, 318);

  window->toggleTitlebar();
  settle();
  EXPECT_EQ(tester.getRect(tabView(0)).left, 48) << "the left bar takes the view options' place";
  EXPECT_EQ(tester.getSize(tabView(1)).width, 302);
  window->toggleTitlebar();
  settle();

  tabs().openWorkspaces({twelve.begin() + 3, twelve.end()});
  testing::settleUntilOpened(tester, *window);
  EXPECT_EQ(tabs().controller().itemExtent, 100);
  EXPECT_EQ(tester.getSize(tabView(0)).width, 100);
  const double before = tester.getRect(tabView(0)).left;
  tester.scrollAt(tester.getCenter(tabView(1)), {0, 200});
  settle();
  const double after = tester.getRect(tabView(0)).left;
  tester.scrollAt(tester.getCenter(tabView(4)), {200, 0});
  settle();
  EXPECT_TRUE(after < before || tester.getRect(tabView(0)).left < before) << "twelve tabs do not fit: the list scrolls";
}

TEST_F(TabStripTest, TheCloseButtonShowsOnHoverAndClosesItsTab) {
  start(documents({"a.pdf", "b.pdf"}));
  EXPECT_EQ(tester.count(closeButton()), 0);
  tester.hover(tabView(1));
  tester.pump();
  ASSERT_EQ(tester.count(closeButton()), 1);
  tester.hoverExit();
  tester.pump();
  EXPECT_EQ(tester.count(closeButton()), 0);

  tester.hover(tabView(1));
  tester.pump();
  tester.tap(closeButton());
  settle();
  EXPECT_EQ(urls(), std::vector<std::string>{"a.pdf"});
}

TEST_F(TabStripTest, HoverStandsStillWhileTheStripAnimates) {
  start(documents({"a.pdf", "b.pdf"}));
  tabs().openHome();
  tester.loop().runUntilIdle();
  tester.pump();
  tester.pump(20ms);
  ASSERT_TRUE(tabs().controller().isAnimating());
  tester.hoverAt({50, 52 + 16});
  tester.pump();
  EXPECT_EQ(tester.count(closeButton()), 0);
  settle();
  tester.hoverAt({60, 52 + 16});
  tester.pump();
  EXPECT_EQ(tester.count(closeButton()), 1) << "once the strip stands still";
}

TEST_F(TabStripTest, TheContextMenuItsItemsAndStates) {
  start(json::parse(R"([{"type": "workspace", "url": "a.pdf", "selected": true}, {"type": "home"}])"));
  struct Case {
    int index;
    bool fileItemEnabled;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.index);
    const json menu = contextMenu(c.index, json::object());
    EXPECT_EQ(menu["strId"], "");
    EXPECT_EQ(menu["isContextMenu"], true);
    json shown = json::array();
    for (const json& item : menu["items"]) {
      if (item.value("isDivider", false)) {
        shown.push_back("-");
      } else {
        shown.push_back({item["label"], item["intent"], item.value("enabled", true), item.value("checked", false)});
      }
    }
    EXPECT_EQ(shown, json::parse(R"([["Show File in Finder", "DocumentShowInFinderIntent", )" +
                                 std::string(c.fileItemEnabled ? "true" : "false") + R"(, false], "-",
                                  ["Close", "TabCloseIntent", true, false],
                                  ["Close Other Tabs", "TabCloseOtherTabsIntent", true, false],
                                  ["Close Tabs to the Right", "TabCloseRightTabsIntent", true, false], "-",
                                  ["New Tab", "TabNewIntent", true, false]])"));
  }
  EXPECT_EQ(urls(), (std::vector<std::string>{"a.pdf", "home"})) << "a dismissed menu does nothing";
}

// The menu acts on the tab it was opened on, selected or not.
TEST_F(TabStripTest, TheMenuActsOnTheClickedTab) {
  start(documents({"a.pdf", "b.pdf", "c.pdf"}));
  contextMenu(1, {{"intent", "TabCloseIntent"}});
  EXPECT_EQ(urls(), (std::vector<std::string>{"a.pdf", "c.pdf"}));
  EXPECT_EQ(tabs().selectedIndex(), 0) << "the selected tab stays";

  contextMenu(1, {{"intent", "DocumentShowInFinderIntent"}});
  const auto shown = host.receivedNamed("/FileViewer.Open");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["url"], "c.pdf");

  contextMenu(1, {{"intent", "TabCloseOtherTabsIntent"}});
  EXPECT_EQ(urls(), std::vector<std::string>{"c.pdf"});
}

// In a right-to-left language the strip runs from the right edge, so the
// tabs after one are on its left, where the menu's item says it closes them.
TEST_F(TabStripTest, ARightToLeftStripRunsFromTheRightAndClosesTheTabsOnTheLeft) {
  start(documents({"a.pdf", "b.pdf", "c.pdf"}), json{{"locale", {{"language", "ar"}}}});
  const ui::Rect first = tester.getRect(tabView(0)), second = tester.getRect(tabView(1)),
                 third = tester.getRect(tabView(2));
  EXPECT_EQ(first.right, tester.getRect(ui::find::byType<Tabbar>()).right) << "the first tab at the right edge";
  EXPECT_EQ(second.right, first.left);
  EXPECT_EQ(third.right, second.left);

  // A click lands on the tab drawn there.
  tester.tap(tabView(2));
  settle();
  EXPECT_EQ(tabs().selectedIndex(), 2);

  const json menu = contextMenu(1, {{"intent", "TabCloseRightTabsIntent"}});
  EXPECT_EQ(menu["items"][4]["label"], "إغلاق علامات التبويب على اليسار");
  EXPECT_EQ(menu.value("rightToLeft", false), true);
  EXPECT_EQ(urls(), (std::vector<std::string>{"a.pdf", "b.pdf"}));
}

TEST_F(TabStripTest, ARightToLeftTabHasItsCloseButtonAtItsLeftEnd) {
  start(documents({"a.pdf", "b.pdf"}), json{{"locale", {{"language", "ar"}}}});
  tester.hover(tabView(1));
  tester.pump();
  const ui::Rect tab = tester.getRect(tabView(1)), close = tester.getRect(closeButton());
  EXPECT_NEAR(close.left, tab.left + 4, 0.5) << "4 px in from the half-pixel separator's side";
  EXPECT_EQ(close.top, tab.top + 4);
  tester.tapAt(close.center());
  settle();
  EXPECT_EQ(urls(), std::vector<std::string>{"a.pdf"});
}

// A divider shows between two unselected tabs and between the last tab and
// the new-tab button, whichever way the strip runs.
class TabDividerTest : public TabStripTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TabDividerTest, DividersStandBetweenTheTabsAndBeforeTheNewTabButton) {
  const std::string language = GetParam();
  start(documents({"a.pdf", "b.pdf", "c.pdf"}), json{{"locale", {{"language", language}}}});
  const bool rtl = language == "ar";
  const ui::Image picture = tester.renderImage();
  const ui::Rect second = tester.getRect(tabView(1)), last = tester.getRect(tabView(2));
  const int y = static_cast<int>(last.center().dy);
  // The strip's own colour, in the last tab clear of its title.
  const ui::Color band = picture.pixelAt(static_cast<int>(rtl ? last.right - 8 : last.left + 8), y);
  // The half-pixel line darkens a column at the boundary; the last tab, a
  // rounded-up width, may run a pixel or two under the new-tab button.
  const auto dividerAt = [&](double x) {
    const int column = static_cast<int>(std::floor(x));
    return std::ranges::any_of(std::array{column - 2, column - 1, column, column + 1},
                               [&](int c) { return picture.pixelAt(c, y).green() + 8 < band.green(); });
  };
  EXPECT_TRUE(dividerAt(rtl ? second.left : second.right)) << "between the second tab and the last";
  EXPECT_TRUE(dividerAt(rtl ? last.left : last.right)) << "between the last tab and the new-tab button";

  // With the title bar hidden the left bar, at the strip's start, has its
  // divider against the first tab.
  window->toggleTitlebar();
  settle();
  const ui::Image hidden = tester.renderImage();
  const ui::Rect first = tester.getRect(tabView(0));
  const double edge = rtl ? first.right : first.left;
  const int barY = static_cast<int>(first.center().dy);
  const ui::Color bar = hidden.pixelAt(static_cast<int>(rtl ? edge + 6 : edge - 6), barY);
  const int column = static_cast<int>(std::floor(rtl ? edge : edge - 1));
  EXPECT_LT(hidden.pixelAt(column, barY).green() + 8, bar.green())
      << "between the left bar and the first tab";
}

INSTANTIATE_TEST_SUITE_P(BothDirections, TabDividerTest, ::testing::Values("en", "ar"));

// A tab dragged a tab and a quarter towards the tabs after it lands after
// the next one, whichever way the strip runs.
class TabDragTest : public TabStripTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TabDragTest, ADraggedTabLandsAfterTheNextOne) {
  const std::string language = GetParam();
  start(documents({"a.pdf", "b.pdf", "c.pdf"}), json{{"locale", {{"language", language}}}});
  const double width = tester.getSize(tabView(0)).width;
  const double towardsLater = language == "ar" ? -1 : 1;
  tester.drag(tabView(0), {towardsLater * 1.25 * width, 0});
  settle();
  EXPECT_EQ(urls(), (std::vector<std::string>{"b.pdf", "a.pdf", "c.pdf"}));
}

INSTANTIATE_TEST_SUITE_P(BothDirections, TabDragTest, ::testing::Values("en", "ar"));

// Sixteen tabs of 100 px in a 700 px window: the strip, 652 px up to the
// new-tab button, shows six and a half of them.
class NarrowTabStripTest : public TabStripTest {
 protected:
  static constexpr int kTabs = 16;
  static constexpr double kStripEnd = 700 - TopBand::kNewTabButtonWidth;

  void start() {
    std::vector<std::string> many;
    for (int i = 0; i < kTabs; ++i) many.push_back("doc" + std::to_string(i) + ".pdf");
    tester.setSurfaceSize({700, 600});
    TabStripTest::start(documents(many));
    tabs().select(tabs().tabs().front());
    settle();
  }

  // Halfway down the strip, below the title bar.
  double stripY() { return tester.getCenter(ui::find::byType<Tabbar>()).dy; }
  ui::Rect shown(int index) { return tester.any(tabView(index)) ? tester.getRect(tabView(index)) : ui::Rect(); }
  // The tab drawn at `x` in the strip; -1 for none.
  int tabAt(double x) {
    for (int index = 0; index < static_cast<int>(tabs().tabs().size()); ++index) {
      const ui::Rect rect = shown(index);
      if (rect.left <= x && x < rect.right) return index;
    }
    return -1;
  }
};

// A mouse wheel over the strip scrolls it until the last tab shows whole
// beside the new-tab button, where a click selects it.
TEST_F(NarrowTabStripTest, AWheelBringsEveryTabIntoReach) {
  start();
  const ui::Offset overStrip{kStripEnd / 2, stripY()};
  const auto lastShowsWhole = [&] { return tester.any(tabView(15)) && tester.getRect(tabView(15)).right <= kStripEnd; };
  ASSERT_FALSE(lastShowsWhole());
  for (int turn = 0; turn < 30 && !lastShowsWhole(); ++turn) {
    tester.scrollAt(overStrip, {0, 120});
    settle();
  }
  ASSERT_TRUE(lastShowsWhole()) << "the wheel scrolled the strip to its end";
  EXPECT_EQ(tester.getRect(tabView(15)).right, kStripEnd);
  tester.tap(tabView(15));
  settle();
  EXPECT_EQ(tabs().selectedIndex(), 15);
}

// Without a wheel: a click on the sliver of the tab at the strip's right
// edge selects it and scrolls it in with a sliver of the next one beside
// it, so clicks alone walk the strip to its end.
TEST_F(NarrowTabStripTest, ClicksAtTheEdgeWalkTheStripToItsEnd) {
  start();
  const double edge = kStripEnd - 2;
  int previous = tabs().selectedIndex();
  for (int click = 0; click < kTabs && tabs().selectedIndex() != kTabs - 1; ++click) {
    const int under = tabAt(edge);
    ASSERT_GT(under, previous) << "the edge shows a tab after the selected one";
    tester.tapAt({edge, stripY()});
    settle();
    ASSERT_EQ(tabs().selectedIndex(), under) << "the tab at the edge was clicked";
    const double margin = under == kTabs - 1 ? 0 : 10;
    EXPECT_EQ(shown(under).right, kStripEnd - margin) << "tab " << under << " whole, a sliver of the next beside it";
    previous = under;
  }
  EXPECT_EQ(tabs().selectedIndex(), kTabs - 1) << "clicks reached the end";
}

// Selecting the next or previous tab (the window menu's commands) or a
// new tab brings the selected tab into view.
TEST_F(NarrowTabStripTest, TheNextAndPreviousTabAndANewTabComeIntoView) {
  start();
  const auto run = [&](std::shared_ptr<Intent> intent) {
    window->commands()->dispatch(std::move(intent), window->rootContext());
    settle();
  };
  run(std::make_shared<TabPrevIntent>());
  ASSERT_EQ(tabs().selectedIndex(), 15) << "the tab before the first is the last";
  EXPECT_EQ(shown(15).right, kStripEnd);
  run(std::make_shared<TabNextIntent>());
  ASSERT_EQ(tabs().selectedIndex(), 0);
  EXPECT_EQ(shown(0).left, 0);
  for (int i = 0; i < 7; ++i) run(std::make_shared<TabNextIntent>());
  ASSERT_EQ(tabs().selectedIndex(), 7);
  EXPECT_EQ(shown(7).right, kStripEnd - 10) << "a sliver of the next tab beside it";

  tabs().select(tab(15));
  settle();
  tester.tapAt({700 - TopBand::kNewTabButtonWidth / 2, stripY()});
  settle();
  ASSERT_EQ(tabs().tabs().size(), 17u) << "the new-tab button opened a tab";
  ASSERT_EQ(tabs().selectedIndex(), 16);
  EXPECT_EQ(shown(16).right, kStripEnd) << "the new last tab shows whole";
}

// A tab dragged to the strip's edge scrolls the strip while it is moved
// there, and lands among the tabs that came into view.
TEST_F(NarrowTabStripTest, ATabDraggedToTheEdgeScrollsTheStrip) {
  start();
  ui::TestGesture drag = tester.startGesture(tester.getCenter(tabView(1)));
  tester.pump();
  drag.moveTo({kStripEnd - 5, stripY()});
  tester.pump();
  for (int nudge = 0; nudge < 20; ++nudge) {
    drag.moveBy({nudge % 2 == 0 ? 1.0 : -1.0, 0});
    tester.pump(std::chrono::milliseconds(200));
  }
  drag.up();
  settle();
  const std::vector<std::string> order = urls();
  const auto landed = std::find(order.begin(), order.end(), "doc1.pdf") - order.begin();
  EXPECT_GT(landed, 7) << "the strip scrolled under the dragged tab, which landed beyond the first view";
  EXPECT_EQ(tabs().selectedIndex(), landed) << "the selection followed the dragged tab";
  EXPECT_LE(shown(int(landed)).right, kStripEnd) << "and shows whole";
}

}  // namespace
}  // namespace folivra
