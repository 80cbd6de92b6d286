/*
 * Shows the start page against a host whose history the test supplies, and checks the grid of
 * recent documents, its covers and the intents that taps send. The page loads the history from the
 * host, asks it for one cover per document and tells it when the bin is pressed. The test's
 * `history` stands behind both the load and the clear, so what one page clears is gone for the
 * next page that loads. Intents end in the fixture's recorder, and those of a cover only after a
 * wait, which the tests step through with timed pumps.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/intents.h"
#include "home/default_mode_contents.h"
#include "home/home_mode.h"
#include "tests/support/home_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/temporary_folder_scope.h"
#include "ui/material/card.h"
#include "ui/rendering/paragraph.h"
#include "ui/widgets/image_widgets.h"
#include "ui/widgets/text.h"

namespace folivra {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Each test calls serveHistory() before it shows the page, since the page asks for the list as it
// comes up.
class StartPageTest : public testing::HomeFixture {
 protected:
  // The host's history; a clear empties it, as the host's store does.
  void serveHistory(std::vector<std::string> urls) {
    // The handlers read the member when a request arrives and not now. A load after a clear
    // therefore answers with an empty list, also to a window started later.
    history = std::move(urls);
    host.reply("/History.Load", [this](const json&) {
      json items = json::array();
      for (const std::string& url : history) items.push_back({{"url", url}, {"visitedAt", 1}});
      return json{{"items", items}};
    });
    host.reply("/History.Clear", [this](const json&) {
      history.clear();
      return json::object();
    });
  }
  void showStartPage() { show(ui::SizedBox({.width = 600, .height = 700, .child = homeModes()[0].page})); }
  // The raised cards of the recent documents.
  int covers() const { return tester->count(cover()); }
  static ui::Finder cover() {
    // Covers are told from other cards by their elevation of 3. If the page changes that value,
    // this has to follow, or every count here drops to 0.
    return ui::Finder("cover", [](const ui::Element& e) {
      auto* card = dynamic_cast<const ui::Card*>(&e.widget());
      return card && card->args.elevation == 3;
    });
  }
  // The host renders every cover asked for so far.
  void renderCovers() {
    // The picture is written to the path the request names before the reply announces it, and the
    // reply finds its request through `_to`, which carries the request's `_id`.
    for (const json& load : host.receivedNamed("/Thumb.Load")) {
      ui::Image::filled(20, 26, ui::Colors::white).savePng(load["output"].get<std::string>());
      host.send({{"_name", "RE:/Thumb.Load"}, {"_to", load["_id"]}, {"_success", true}});
    }
    // Forgets the requests just answered, so the next look at /Thumb.Load sees only those made
    // afterwards.
    host.clearReceived();
    settle();
  }

  std::vector<std::string> history;
  // Declared before temporaryFolderScope, which is built from its path. Members go in reverse
  // order, so the scope ends while the folder still exists.
  testing::ScratchFolder scratch;
  // Covers are rendered into the application's temporary folder.
  testing::TemporaryFolderScope temporaryFolderScope{scratch.path()};
};

TEST_F(StartPageTest, AnEmptyHistoryShowsOnlyTheTwoButtons) {
  serveHistory({});
  showStartPage();
  EXPECT_TRUE(tester->any(ui::find::text("Open")));
  EXPECT_TRUE(tester->any(ui::find::text("New")));
  EXPECT_FALSE(tester->any(ui::find::text("RECENTS")));
  EXPECT_EQ(covers(), 0);
}

TEST_F(StartPageTest, TheBinEmptiesTheGridForGood) {
  serveHistory({"/docs/a.pdf", "/docs/b.pdf", "/docs/c.pdf"});
  showStartPage();
  EXPECT_TRUE(tester->any(ui::find::text("RECENTS")));
  EXPECT_EQ(covers(), 3);
  // The label is the file name without folder and extension: \"/docs/b.pdf\" shows as \"b\".
  EXPECT_TRUE(tester->any(ui::find::text("b")));

  tester->tap(icon("bin-1"));
  settle();
  EXPECT_EQ(covers(), 0);
  EXPECT_FALSE(tester->any(ui::find::text("RECENTS")));
  EXPECT_EQ(host.receivedNamed("/History.Clear").size(), 1u);

  // Another run reads the host's list again.
  tester->pumpWidget(ui::SizedBox({}));
  settle();
  dropWindow();
  startWindow();
  showStartPage();
  EXPECT_EQ(covers(), 0);
}

// Two Home tabs on their start pages: the bin of one empties the other's
// grid too, which would otherwise go on offering the forgotten documents.
TEST_F(StartPageTest, TheBinEmptiesTheGridOfEveryStartPage) {
  serveHistory({"/docs/a.pdf", "/docs/b.pdf"});
  // One widget placed twice still gets an element and a state for each place, as two tabs on the
  // same mode do.
  const ui::WidgetRef page = homeModes()[0].page;
  show(ui::Row({.children = {ui::SizedBox({.width = 600, .height = 700, .child = page}),
                             ui::SizedBox({.width = 600, .height = 700, .child = page})}}),
       {1200, 700});
  // Two documents on each of two pages.
  EXPECT_EQ(covers(), 4);

  const std::vector<ui::Element*> bins = tester->elements(icon("bin-1"));
  ASSERT_EQ(bins.size(), 2u);
  // The icon matches both bins, so the one to tap is picked by the identity of its element.
  tester->tap(ui::Finder("first bin", [&](const ui::Element& e) { return &e == bins[0]; }));
  settle();
  EXPECT_EQ(covers(), 0);
  EXPECT_FALSE(tester->any(ui::find::text("RECENTS")));
}

// A long name is cut with an ellipsis within its card's width; a short one
// stays whole.
TEST_F(StartPageTest, ANameLongerThanItsCardIsCutWithAnEllipsis) {
  serveHistory({"/docs/libreoffice-writer-password.pdf", "/docs/pdflatex-outline.pdf"});
  showStartPage();
  // Looks for the full text, which the widget keeps even when the painted line is cut. What can be
  // seen is asked of the laid out paragraph below.
  auto name = [this](const std::string& text) {
    return ui::Finder("name " + text, [text](const ui::Element& e) {
      auto* paragraph = dynamic_cast<const ui::RichText*>(&e.widget());
      return paragraph && paragraph->args.text.toPlainText() == text;
    });
  };
  auto shown = [this](const ui::Finder& finder) {
    return dynamic_cast<ui::RenderParagraph&>(tester->renderBox(finder)).textPainter().visibleText();
  };
  // Cards come in the order of the history, so the first belongs to the long name.
  const std::vector<ui::Element*> cards = tester->elements(cover());
  ASSERT_EQ(cards.size(), 2u);
  const ui::Rect firstCard = tester->getRect(ui::Finder("first card", [&](const ui::Element& e) { return &e == cards[0]; }));
  const ui::Finder longName = name("libreoffice-writer-password");
  const std::string cut = shown(longName);
  EXPECT_TRUE(cut.starts_with("libre") && cut.ends_with("\u2026")) << cut;
  EXPECT_GE(tester->getRect(longName).left, firstCard.left);
  EXPECT_LE(tester->getRect(longName).right, firstCard.right);
  EXPECT_EQ(shown(name("pdflatex-outline")), "pdflatex-outline");
}

TEST_F(StartPageTest, CoversAreDrawnAndAThemeSwitchRendersThemAgain) {
  serveHistory({"/docs/a.pdf"});
  showStartPage();
  std::vector<json> loads = host.receivedNamed("/Thumb.Load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["url"], "/docs/a.pdf");
  EXPECT_EQ(loads[0]["pageIndex"], 0);
  EXPECT_EQ(loads[0]["isDark"], false);
  renderCovers();
  settleUntil([this] { return tester->any(ui::find::byType<ui::RawImage>()); });
  EXPECT_EQ(tester->count(ui::find::byType<ui::RawImage>()), 1);

  // renderCovers() dropped the earlier request, so the single load found below is the one made for
  // the dark theme.
  window->brightnessNotifier().setValue(Brightness::dark);
  settle();
  loads = host.receivedNamed("/Thumb.Load");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0]["isDark"], true);
}

TEST_F(StartPageTest, EachTapOpensItsDocumentAfterItsOwnWait) {
  serveHistory({"/docs/a.pdf"});
  showStartPage();
  // Counts the open intents so far and checks the document and source of each on the way. Other
  // intents are passed over.
  auto opened = [this] {
    int count = 0;
    for (const IntentPtr& intent : recorder->intents) {
      auto open = std::dynamic_pointer_cast<const DocumentOpenIntent>(intent);
      if (!open) continue;
      EXPECT_EQ(open->urls, std::vector<std::string>{"/docs/a.pdf"});
      EXPECT_EQ(open->source, "/home/default/recents");
      ++count;
    }
    return count;
  };
  // Taps fall at 0 and 100 ms. At 199 ms nothing has opened, at 200 the first tap opens and at 300
  // the second. Each tap thus has a wait of 200 ms, and a later tap neither restarts nor swallows
  // an earlier one.
  tester->tap(cover());
  tester->pump(100ms);
  tester->tap(cover());
  tester->pump(99ms);
  EXPECT_EQ(opened(), 0);
  tester->pump(1ms);
  EXPECT_EQ(opened(), 1);
  tester->pump(100ms);
  EXPECT_EQ(opened(), 2);
}

// The cell tapped may be gone when its wait ends (the bin emptied the grid
// meanwhile): the intent still starts from a context in the tree.
TEST_F(StartPageTest, ATapWhoseCellWentStillOpensFromThePage) {
  serveHistory({"/docs/a.pdf"});
  showStartPage();
  // The tap is followed by the bin at 50 ms, so the grid is already empty at 100 ms, well before
  // the wait of 200 ms is over. The last pump reaches 300 ms.
  tester->tap(cover());
  tester->pump(50ms);
  tester->tap(icon("bin-1"));
  tester->pump(50ms);
  EXPECT_EQ(covers(), 0);
  tester->pump(200ms);
  ASSERT_EQ(recorder->intents.size(), 1u);
  EXPECT_EQ(recorder->intents[0]->typeName(), "DocumentOpenIntent");
  EXPECT_TRUE(recorder->fromMountedContext[0]);
}

TEST_F(StartPageTest, TheButtonsDispatchOpenAndNew) {
  serveHistory({});
  showStartPage();
  tester->tap(ui::find::text("Open"));
  tester->tap(ui::find::text("New"));
  settle();
  // Recorded in the order of the taps: Open first, then New.
  ASSERT_EQ(recorder->intents.size(), 2u);
  auto choose = std::dynamic_pointer_cast<const DocumentChooseFilesIntent>(recorder->intents[0]);
  ASSERT_TRUE(choose);
  EXPECT_EQ(choose->source, "btn: Home/Open");
  EXPECT_EQ(recorder->intents[1]->typeName(), "DocumentNewEmptyIntent");
}

}  // namespace
}  // namespace folivra
