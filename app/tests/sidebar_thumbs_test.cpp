/*
 * Runs the sidebar's thumbnails page against a fake host and checks that the list and the document
 * follow each other. The fixture opens the page, answers thumbnail requests with grey pictures,
 * and reads the rows back from the built widgets, so the tests judge what is on screen and not the
 * list's own state. A test moves the document, taps a row or presses a key, lets the timers run
 * with `settle`, then compares rows with the viewport. Time passes only in those calls, so a check
 * made before the matching `settle` would see the old position.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "controls/thumbnail.h"
#include "pdf/src/document.h"
#include "pdf/src/editor.h"
#include "pdf/src/page.h"
#include "pdf/src/thumb.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "tests/support/sidebar_fixture.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/key.h"
#include "workspace/arena/sidebar/thumb_contents.h"

namespace folivra {
namespace {

using nlohmann::json;
using ui::LogicalKeyboardKey;

// The thumbnails page of a ten-page document, the host rendering each
// asked thumbnail into a small grey picture.
class ThumbContentsTest : public testing::SidebarFixture {
 protected:
  // Shows the sidebar on the thumbnails page.
  void open(ui::ThemeData theme = MyThemeManager::light()) {
    show(std::move(theme));
    sidebar().setVisible(true);
    // Two waits in this order: the sidebar first finishes opening, then the list gets the time a
    // scroll to the current page takes.
    settle(Sidebar::kOpenTime);
    settle(ThumbContents::kScrollTime);
  }

  // The host draws every thumbnail asked so far; the pages asked, in order.
  std::vector<int> renderAsked() {
    std::vector<int> pages;
    for (const json& load : host.receivedNamed("/Thumb.Load")) {
      pages.push_back(load["pageIndex"].get<int>());
      // The picture is written before the reply goes out, because a successful reply promises a
      // readable file at the path the request named in `output`.
      ui::Image::filled(20, 26, ui::Color(0xFF9E9E9E)).savePng(load["output"].get<std::string>());
      // `_to` repeats the request's `_id`, which ties the reply to its request when several
      // thumbnails are pending.
      host.send(json{{"_name", "RE:/Thumb.Load"}, {"_to", load["_id"]}, {"_success", true}});
    }
    // Forgetting the answered requests makes the next call return just the pages asked for since
    // this one. The `settle` after it lets the replies be handled before the caller looks at a
    // thumbnail.
    host.clearReceived();
    settle();
    return pages;
  }

  // The rows that show, whole or in part (a pixel at least), and the
  // selected one.
  std::vector<int> rowsInView() {
    std::vector<int> rows;
    const ui::Rect list = tester->getRect(ui::find::byType<ScrollablePositionedList>());
    for (ui::Element* element : tester->elements(ui::find::byType<Thumbnail>())) {
      // The rectangle is looked up through a finder, so the predicate compares addresses to pick
      // exactly this element and no other thumbnail.
      const ui::Rect rect =
          tester->getRect(ui::find::byElementPredicate([element](const ui::Element& e) { return &e == element; }));
      // The one-pixel margin keeps a row that merely touches the list's edge out of the result.
      // With the list's top at 100, a row ending at 101 is left out and one ending at 102 counts.
      if (rect.bottom > list.top + 1 && rect.top < list.bottom - 1) {
        rows.push_back(static_cast<const Thumbnail&>(element->widget()).args.index);
      }
    }
    // Sorting comes first because `std::unique` drops only neighbouring duplicates. An index built
    // twice then counts once, and `front()` is the topmost page.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  }
  // Gives -1 when no row shows, a value no page index can have.
  int topRow() { return rowsInView().empty() ? -1 : rowsInView().front(); }
  // Looks through all built thumbnails, including those outside the visible area, so a selected
  // row found here need not be in view. `topRow` or `rowsInView` has to check that separately.
  std::optional<int> selectedRow() {
    for (ui::Element* element : tester->elements(ui::find::byType<Thumbnail>())) {
      const auto& thumbnail = static_cast<const Thumbnail&>(element->widget());
      if (thumbnail.args.selected) return thumbnail.args.index;
    }
    return std::nullopt;
  }
  // Captures the index by value, so the finder stays valid after this call returns. It too can
  // match a built row that lies out of view.
  ui::Finder row(int index) {
    return ui::find::byWidgetPredicate([index](const ui::Widget& w) {
      auto* thumbnail = dynamic_cast<const Thumbnail*>(&w);
      return thumbnail && thumbnail->args.index == index;
    });
  }
};

TEST_F(ThumbContentsTest, OpensAtTheMostVisiblePageAndAsksForTheThumbnailsInView) {
  // The document moves before the sidebar opens, so row 7 on top must come from the position found
  // at opening and not from following a scroll.
  scrollDocumentTo(7);
  ASSERT_EQ(viewport().mostVisiblePage(), 7);
  open();
  EXPECT_EQ(topRow(), 7);
  EXPECT_EQ(selectedRow(), 7);
  const std::vector<int> asked = renderAsked();
  // Compared as sets, so neither the order of the requests nor a repeated one matters. Page 9 is
  // the last of the ten, which leaves three rows from 7 on.
  EXPECT_EQ(std::set<int>(asked.begin(), asked.end()), std::set<int>({7, 8, 9}));
  // Each drawn thumbnail has its picture now.
  for (int page : {7, 8, 9}) EXPECT_TRUE(tab->editor().document().pages().at(page)->thumb()->loaded()) << page;
}

TEST_F(ThumbContentsTest, AHiddenPageMovesNothingAndCatchesUpWhenShown) {
  open();
  ASSERT_EQ(topRow(), 0);
  struct Case {
    const char* name;
    std::function<void()> hide;
    std::function<void()> showAgain;
  };
  const std::vector<Case> cases = {
      {"sidebar closed", [&] { sidebar().setVisible(false); }, [&] { sidebar().setVisible(true); }},
      {"another tab", [&] { sidebar().setActiveTab(SidebarTabs::outline); },
       [&] { sidebar().setActiveTab(SidebarTabs::thumbs); }},
  };
  int page = 0;
  for (const Case& c : cases) {
    c.hide();
    settle(Sidebar::kOpenTime);
    // Read after hiding has settled, so the later check compares hidden with hidden. If hiding
    // takes the rows out of the tree, both readings are -1.
    const int before = topRow();
    // The first case moves the document to page 3 and the second to page 6, so each catch-up has a
    // new target that the previous case cannot have left in place.
    page += 3;
    scrollDocumentTo(page);
    settle(ThumbContents::kScrollTime);
    EXPECT_EQ(topRow(), before) << c.name;
    c.showAgain();
    settle(Sidebar::kOpenTime);
    settle(ThumbContents::kScrollTime);
    EXPECT_EQ(topRow(), page) << c.name;
    EXPECT_EQ(selectedRow(), page) << c.name;
  }
  // Showing it follows the document again.
  scrollDocumentTo(1);
  settle(ThumbContents::kScrollTime);
  EXPECT_EQ(topRow(), 1);
}

TEST_F(ThumbContentsTest, AClickMovesTheDocumentWithoutASecondJump) {
  open();
  // Row 1 has to be in view already, since the test is about a click that gives the list no reason
  // to scroll.
  ASSERT_EQ(rowsInView(), std::vector<int>({0, 1, 2}));
  tester->tap(row(1));
  // The viewport gets its interval to settle on a most visible page first. The list then gets the
  // time in which a second jump would happen.
  settle(PDFViewport::kMostVisibleInterval);
  settle(ThumbContents::kScrollTime);
  EXPECT_EQ(viewport().mostVisiblePage(), 1);
  EXPECT_EQ(selectedRow(), 1);
  EXPECT_EQ(topRow(), 0) << "the row showed: the list stays";
  EXPECT_TRUE(sidebar().focusNode(SidebarTabs::thumbs).hasFocus());
  // The document's next move is followed: the click's mark is spent.
  scrollDocumentTo(6);
  settle(ThumbContents::kScrollTime);
  EXPECT_EQ(topRow(), 6);
  // The selected thumbnail does not react.
  viewport().setPosition(viewport().position() + ui::Offset{0, 40});
  tester->tap(row(6));
  settle(PDFViewport::kMostVisibleInterval);
  EXPECT_EQ(viewport().mostVisiblePage(), 6);
  EXPECT_NE(viewport().position(), viewport().convertPageOffsetToPosition(6, {0, 0}));
}

TEST_F(ThumbContentsTest, ArrowKeysMoveByAPageWithinTheDocumentAndEscapeLeaves) {
  open();
  struct Case {
    int from;
    LogicalKeyboardKey key;
    bool repeat;
    int to;
  };
  // At the first and last page the key is still handled but the page stays, as with arrow up on 0.
  // A repeat event is not handled at all, so page 3 stays 3.
  for (const Case& c : std::vector<Case>{{3, LogicalKeyboardKey::arrowDown, false, 4},
                                         {3, LogicalKeyboardKey::arrowUp, false, 2},
                                         {3, LogicalKeyboardKey::arrowDown, true, 3},
                                         {0, LogicalKeyboardKey::arrowUp, false, 0},
                                         {9, LogicalKeyboardKey::arrowDown, false, 9}}) {
    scrollDocumentTo(c.from);
    // Key events go to the focused node, so each case puts the focus on the thumbnails before it
    // sends one.
    sidebar().focusNode(SidebarTabs::thumbs).requestFocus();
    settle();
    const bool handled = c.repeat ? tester->sendKeyRepeatEvent(c.key) : tester->sendKeyDownEvent(c.key);
    tester->sendKeyUpEvent(c.key);
    EXPECT_EQ(handled, !c.repeat) << c.from;
    settle(PDFViewport::kMostVisibleInterval);
    settle(ThumbContents::kScrollTime);
    EXPECT_EQ(viewport().mostVisiblePage(), c.to) << c.from;
    // A refused move leaves no mark behind: the next one is followed.
    scrollDocumentTo(5);
    settle(ThumbContents::kScrollTime);
    EXPECT_EQ(selectedRow(), 5) << c.from;
    EXPECT_NE(std::find(rowsInView().begin(), rowsInView().end(), 5), rowsInView().end()) << c.from;
  }
  EXPECT_TRUE(tester->sendKey(LogicalKeyboardKey::escape));
  settle();
  EXPECT_TRUE(tab->editor().focusNode().hasFocus());
}

TEST_F(ThumbContentsTest, AChangedPageListShowsTheNewCountAndOrder) {
  open();
  renderAsked();
  // Two pages remain, in a new order. Rows are numbered by place in the new list, so they are 0
  // and 1 whatever the pages were before.
  deliver(dimensions({3, 1}));
  settle();
  const Document::PageList& pages = tab->editor().document().pages();
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(rowsInView(), std::vector<int>({0, 1}));
  for (int index : {0, 1}) {
    // Compares the shared pointers themselves: a row that kept the thumbnail of the page formerly
    // at its place would fail even if the count were right.
    EXPECT_EQ(tester->widget<Thumbnail>(row(index)).args.thumb, pages.at(index)->thumb()) << index;
  }
  deliver(dimensions({}));
  settle();
  EXPECT_TRUE(rowsInView().empty());
}

// Another program rewrote the file: the rows in view, rebuilt as the
// document moves within them, show its pages as they are now, and those
// are asked for although the list itself did not move.
TEST_F(ThumbContentsTest, RowsInViewShowTheFileAsAnotherProgramLeftIt) {
  const std::filesystem::path file = scratch.path() / "report.pdf";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // document learns of the file.
  std::ofstream(file) << "as opened";
  deliver(json{{"_name", "/Document.OnURIChanged"}, {"url", file.string()}});
  open();
  // Answers and clears the first round of requests, so the pages asked for later can only come
  // from the rewritten file.
  renderAsked();
  ASSERT_EQ(rowsInView(), std::vector<int>({0, 1, 2}));
  // Appending takes the file from 9 to 25 bytes, so the two states differ in length even when the
  // writes follow each other closely.
  std::ofstream(file, std::ios::app) << ", then rewritten";
  tester->tap(row(1));
  settle(PDFViewport::kMostVisibleInterval);
  settle(ThumbContents::kScrollTime);
  ASSERT_EQ(rowsInView(), std::vector<int>({0, 1, 2})) << "the list stays";
  const std::vector<int> asked = renderAsked();
  EXPECT_EQ(std::set<int>(asked.begin(), asked.end()), std::set<int>({0, 1, 2}));
  for (int index : {0, 1, 2}) {
    const std::shared_ptr<ThumbData>& shown = tester->widget<Thumbnail>(row(index)).args.thumb;
    // The expected version is computed from the disk at this point, after the rewrite, so a
    // thumbnail kept from the first round does not match.
    EXPECT_EQ(shown->fileVersion(), ThumbService::fileVersion(file.string())) << index;
    EXPECT_TRUE(shown->loaded()) << index;
  }
}

// Pictures of the sidebar on the thumbnails page in both themes, saved
// beside the build for a look; the probes check the tab bar and the
// selected button.
TEST_F(ThumbContentsTest, DrawsInBothThemes) {
  struct Look {
    const char* name;
    ui::ThemeData theme;
  };
  for (const Look& look : {Look{"light", MyThemeManager::light()}, Look{"dark", MyThemeManager::dark()}}) {
    open(look.theme);
    renderAsked();
    // The button's colour changes over time, so the picture is taken once the tint has reached its
    // final value.
    settle(Sidebar::kIconTintTime);
    const ui::Image picture = tester->renderImage();
    const std::string file = std::string("sidebar_thumbs_") + look.name + ".png";
    EXPECT_TRUE(picture.savePng(std::string(test_paths::buildDir()) + "/" + file));
    const ui::Rect bar = tester->getRect(ui::find::byKey(ui::ValueKey("SidebarTab/outline")));
    const ui::Rect active = tester->getRect(ui::find::byKey(ui::ValueKey("SidebarTab/thumbs")));
    // The probes sit a few pixels inside a button's corner, away from its middle. The unselected
    // button must show the plain background there and the selected one the active colour.
    EXPECT_EQ(picture.pixelAt(int(bar.left) + 2, int(bar.top) + 2), look.theme.colorScheme.background) << file;
    EXPECT_EQ(picture.pixelAt(int(active.left) + 4, int(active.bottom) - 4), look.theme.toggleableActiveColor())
        << file;
  }
}

}  // namespace
}  // namespace folivra
