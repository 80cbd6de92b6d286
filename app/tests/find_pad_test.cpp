/*
 * Drives the find pad through a fake engine: JSON messages go in as the engine's answers, frames
 * are pumped, and the tests read texts, rectangles and pixels from the widget tree. The fixture
 * puts a search field and the pad over one tab's searcher, so the field, the pad and the messages
 * all act on the same search state. A test calls show() first, then start() to open a search, then
 * hits(), selectByEngine() and finish() in the order an engine would report them. Each of these
 * helpers ends in settle(), which alternates the fixture's loop with the tester's frames so that
 * the next check sees the result.
 */
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/svg_icon.h"
#include "controls/buttons.h"
#include "controls/draggable_vertical_divider.h"
#include "controls/search_text_field.h"
#include "positioned_list/scrollable_positioned_list.h"
#include "test_paths.h"
#include "tests/support/app_texts_scope.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/picture_difference.h"
#include "theme.h"
#include "ui/material/progress_indicator.h"
#include "ui/material/theme.h"
#include "ui/testing/widget_tester.h"
#include "ui/widgets/basic.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/implicit_animations.h"
#include "ui/widgets/key.h"
#include "workspace/arena/find/findpad.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/arena/sidebar/sidebar_data.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;

// The pad of an opened document tab on the fake engine, at the right of a
// 800 × 600 surface. The engine answers on the fixture's loop, the pad runs
// on the tester's.
class FindpadTest : public testing::EditorFixture {
 protected:
  // The environment is filled in before the tab is built from it. Loading is started without
  // waiting for its future, so the loop has to run idle before the page dimensions are delivered.
  FindpadTest() {
    SVGIcon::setAssetsFolder(std::string(test_paths::buildDir()) + "/bin/data");
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            json::object(), environment);
    ui::unawaited(tab->ensureLoaded());
    loop.runUntilIdle();
    deliver(dimensions({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  }
  // The body runs before any member is destroyed, so the widgets that use the tab's controller and
  // focus node leave the tree while the tab still exists.
  ~FindpadTest() override { tester->pumpWidget(ui::SizedBox::shrink()); }

  // Can be called again on the same tester to change theme or locale; the tab and its search carry
  // over, because only the widget tree is replaced.
  void show(ui::ThemeData theme = MyThemeManager::light(), ui::Locale locale = ui::Locale("en")) {
    tester->pumpWidget(testing::withAppTexts(ui::Theme({
        .data = std::move(theme),
        // The search field, which the title bar carries above the document.
        .child = ui::Column({
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::SizedBox({.height = 30,
                                       .child = MySearchTextField({.controller = searcher().sharedTextController(),
                                                                   .focusNode = &searcher().focusNode()})}),
                         ui::Expanded({.child = ui::Row({
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = {ui::Expanded({.child = ui::SizedBox::expand()}), Findpad(tab)},
                                       })})},
        }),
    }), std::move(locale)));
  }

  Searcher& searcher() { return tab->searcher(); }

  // Runs what the engine's messages cause, then the pad's frames.
  void settle(ui::Duration time = ui::Duration::zero()) {
    // What the pad sends runs on the fixture's loop.
    loop.runUntilIdle();
    // The first frame builds and starts the animations, the second is their
    // first tick, from which `time` runs.
    tester->pump();
    // The first frame may itself have sent something, which is handled here before the animations
    // get their first tick.
    loop.runUntilIdle();
    tester->pump();
    // With the default of zero this only draws another frame; a caller that waits for an animation
    // passes its whole duration.
    tester->pump(time);
    // Brings what the last frame sent to the engine before a test reads the received messages.
    loop.runUntilIdle();
  }

  // Waits out the opening animation, so sizes and positions measured afterwards are final.
  void start(const std::string& text) {
    searcher().start(text);
    settle(Findpad::kOpenTime);
  }
  // Sends hits from `from` up to but not including `to`. Integer division groups them: hits(0, 4)
  // puts 0, 1 and 2 on page index 0 and hit 3 on page index 1, which the pad shows as PAGE 1 and
  // PAGE 2.
  void hits(int from, int to, int perPage = 3) {
    for (int i = from; i < to; ++i) {
      engine.send(json{{"_name", "/Find.Result"},
                       {"index", i},
                       {"pageIndex", i / perPage},
                       {"pre", "a "},
                       {"text", "hit" + std::to_string(i)},
                       {"post", " b"}});
    }
    settle();
  }
  void finish() {
    engine.send(json{{"_name", "/Find.Progress"}, {"finded", 10}, {"total", 10}});
    settle();
  }
  // The index counts from zero while the header counts from one: index 4 shows as "5 / 17".
  void selectByEngine(int index) {
    engine.send(json{{"_name", "/Find.SelectionChanged"}, {"index", index}});
    settle();
  }

  // The row of hit `index` in the list's viewport, when it is laid out.
  std::optional<ui::Rect> rowOf(int index) {
    // The row shows the three parts of the hit joined, and the closing " b" keeps hit 4 from
    // matching hit 40. The rectangle is that of the text, without the row's padding.
    ui::Finder row = ui::find::text("a hit" + std::to_string(index) + " b");
    if (!tester->any(row)) return std::nullopt;
    return tester->getRect(row);
  }
  ui::Rect list() { return tester->getRect(ui::find::byType<ScrollablePositionedList>()); }
  // False for a row that is not laid out as well as for one that is cut off; half a pixel is
  // allowed for rounding.
  bool showsWhole(int index) {
    std::optional<ui::Rect> row = rowOf(index);
    return row && row->top >= list().top - 0.5 && row->bottom <= list().bottom + 0.5;
  }
  bool any(const std::string& text) { return tester->any(ui::find::text(text)); }

  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
  std::unique_ptr<ui::WidgetTester> tester = std::make_unique<ui::WidgetTester>(ui::Size{800, 600});
};

TEST_F(FindpadTest, TheHeaderTellsWhereTheSearchStands) {
  show();
  start("tax");
  EXPECT_TRUE(any("searching..."));
  EXPECT_TRUE(tester->any(ui::find::byType<ui::LinearProgressIndicator>()));
  EXPECT_EQ(tester->getSize(ui::find::byKey(ui::ValueKey("FindpadBody"))).width, 220);

  struct Case {
    const char* name;
    std::function<void()> step;
    const char* header;
    bool progressBar;
    bool list;
  };
  // The steps run in order on one search and build on each other: finishing keeps the fifth hit
  // selected, and the last step starts a new search, which drops the 17 hits. Before any selection
  // arrives the header already stands at the first hit.
  const std::vector<Case> cases = {
      {"hits while searching", [&] { hits(0, 17); }, "1 / 17", true, true},
      {"the fifth selected", [&] { selectByEngine(4); }, "5 / 17", true, true},
      {"finished", [&] { finish(); }, "5 / 17", false, true},
      {"a search without hits",
       [&] {
         start("none");
         finish();
       },
       "Not Found", false, false},
  };
  for (const Case& c : cases) {
    c.step();
    EXPECT_TRUE(any(c.header)) << c.name;
    EXPECT_EQ(tester->any(ui::find::byType<ui::LinearProgressIndicator>()), c.progressBar) << c.name;
    EXPECT_EQ(tester->any(ui::find::byType<ScrollablePositionedList>()), c.list) << c.name;
  }
  // Previous and next do nothing without hits.
  engine.clearReceived();
  for (const char* icon : {"arrow-left-1", "arrow-right-1"}) {
    tester->tap(ui::find::byWidgetPredicate([&](const ui::Widget& w) {
      auto* svg = dynamic_cast<const SVGIcon*>(&w);
      return svg && svg->args.name == icon;
    }));
  }
  settle();
  EXPECT_TRUE(engine.receivedNamed("/Find.Select").empty());
}

TEST_F(FindpadTest, HitsShowUnderTheirPagesWithTheNextAndPreviousButtons) {
  show();
  start("hit");
  hits(0, 4);
  EXPECT_TRUE(any("PAGE 1"));
  EXPECT_TRUE(any("PAGE 2"));
  // Together with the next check this places the header between hit 2, the last of the first page,
  // and hit 3.
  EXPECT_LT(tester->getRect(ui::find::text("PAGE 2")).top, rowOf(3)->top);
  EXPECT_GT(tester->getRect(ui::find::text("PAGE 2")).top, rowOf(2)->top);

  selectByEngine(1);
  // Only what the tap sends may be counted below. With hit 1 selected, next has to ask for hit 2.
  engine.clearReceived();
  tester->tap(ui::find::byWidgetPredicate([](const ui::Widget& w) {
    auto* svg = dynamic_cast<const SVGIcon*>(&w);
    return svg && svg->args.name == "arrow-right-1";
  }));
  settle();
  ASSERT_EQ(engine.receivedNamed("/Find.Select").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Find.Select")[0]["index"], 2);
}

// In Arabic the header is mirrored, next on the left and previous on the
// right, and so are their arrows: each points the way its button goes.
TEST_F(FindpadTest, ThePreviousAndNextArrowsPointTheWayTheyGoInBothDirections) {
  // Looks the button up by its label, which says where it goes whichever way its arrow is drawn.
  auto icon = [this](const char* label) {
    return tester->getRect(ui::find::byWidgetPredicate([label](const ui::Widget& w) {
      auto* button = dynamic_cast<const MyIconButton*>(&w);
      return button && button->args.debugLabel == label;
    }));
  };
  // Filled in the first pass and compared against in the second, so English has to come first in
  // the loop.
  ui::Image english;
  std::map<std::string, ui::Rect> englishBoxes;
  for (const char* language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    show(MyThemeManager::light(), ui::Locale(language));
    start("hit");
    hits(0, 4);
    const ui::Image picture = tester->renderImage();
    const ui::Rect previous = icon("find_prev"), next = icon("find_next");
    // The conversion to a string compares the characters, not the pointers.
    if (language == std::string("en")) {
      EXPECT_LT(previous.left, next.left);
      english = picture;
      englishBoxes = {{"find_prev", previous}, {"find_next", next}};
    } else {
      EXPECT_GT(previous.left, next.left);
      EXPECT_TRUE(testing::showsTurnedOver(english, englishBoxes["find_prev"], picture, previous));
      EXPECT_TRUE(testing::showsTurnedOver(english, englishBoxes["find_next"], picture, next));
    }
  }
}

TEST_F(FindpadTest, TheListScrollsToASelectedRowOnlyWhenItIsOutOfView) {
  show();
  start("hit");
  hits(0, 60);
  finish();
  ASSERT_TRUE(showsWhole(0));
  // A row far below the view may not be laid out at all, which counts as out of view too.
  ASSERT_FALSE(rowOf(40) && showsWhole(40));

  selectByEngine(40);
  // The settling in selectByEngine has already started the scroll without advancing time; this
  // runs it to its end, and the extra frame shows the rows at the final offset.
  tester->pump(Findpad::kScrollTime);
  tester->pump();
  ASSERT_TRUE(showsWhole(40)) << "in view within the scroll time";
  const double top = rowOf(40)->top;
  // The text stands below its row's top padding.
  EXPECT_NEAR(top, list().top + 6, 1) << "at the top of the list";

  // A row in view stays where it is.
  ASSERT_TRUE(showsWhole(41));
  selectByEngine(41);
  tester->pump(Findpad::kScrollTime);
  EXPECT_EQ(rowOf(40)->top, top);

  // A new search opens its list at the top.
  start("hit");
  // The text is the same as before, yet the search is new: the hits are sent again and the list
  // must not keep its scrolled position.
  hits(0, 60);
  ASSERT_TRUE(rowOf(0));
  EXPECT_TRUE(showsWhole(0));
  EXPECT_TRUE(any("PAGE 1"));
}

TEST_F(FindpadTest, AClickSelectsTheHitAndKeepsTheFocusInTheField) {
  show();
  start("hit");
  hits(0, 5);
  ASSERT_TRUE(searcher().focusNode().hasPrimaryFocus());
  engine.clearReceived();
  tester->tap(ui::find::text("a hit3 b"));
  settle();
  // The row takes the click but not the focus, so typing and keys still go to the field.
  EXPECT_TRUE(searcher().focusNode().hasPrimaryFocus());
  ASSERT_EQ(engine.receivedNamed("/Find.Select").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Find.Select")[0]["index"], 3);
}

TEST_F(FindpadTest, DraggingTheEdgeResizesOrClosesThePad) {
  show();
  struct Case {
    double dx;
    double width;
    bool visible;
  };
  // The edge is the pad's left side: 50 to the left widens 220 to 270, while 40 to the right
  // closes the pad and leaves the width at 220.
  for (const Case& c : std::vector<Case>{{-50, 270, true}, {40, 220, false}}) {
    // The first case leaves the width at 270, so each case sets it back, and start() shows the pad
    // before its edge is measured.
    searcher().setWidth(220);
    start("tax");
    const ui::Rect edge = tester->getRect(ui::find::byType<DraggableVerticalDivider>());
    tester->dragFrom(edge.center(), {c.dx, 0});
    settle(Findpad::kOpenTime);
    EXPECT_EQ(searcher().width(), c.width) << c.dx;
    EXPECT_EQ(searcher().visible(), c.visible) << c.dx;
  }
}

TEST_F(FindpadTest, TheEdgeShowsWhileEitherSidePanelDoes) {
  show();
  struct Case {
    bool sidebar;
    bool pad;
    double edge;
  };
  // The sidebar is not in this tree; its visible flag alone is enough to show the edge. The
  // divider stays in the tree with zero width when both are hidden, so it can still be measured.
  for (const Case& c :
       std::vector<Case>{{false, false, 0}, {true, false, 5}, {false, true, 5}, {true, true, 5}}) {
    tab->sidebar().setVisible(c.sidebar);
    searcher().setVisible(c.pad);
    settle(Findpad::kOpenTime);
    EXPECT_EQ(tester->getSize(ui::find::byType<DraggableVerticalDivider>()).width, c.edge)
        << c.sidebar << c.pad;
  }
}

// Pictures of the pad in each state and theme, saved beside the build for
// a look; the probes check what must show.
TEST_F(FindpadTest, DrawsEachStateInBothThemes) {
  struct Look {
    const char* name;
    ui::ThemeData theme;
    const ThemeEx& colors;
  };
  const Look looks[] = {{"light", MyThemeManager::light(), ThemeEx::light},
                        {"dark", MyThemeManager::dark(), ThemeEx::dark}};
  struct State {
    const char* name;
    std::function<void()> enter;
    bool highlight;
  };
  // Order matters: "results" feeds hits into the search that "searching" started, and "not_found"
  // replaces it. The next theme begins again with a fresh search.
  const std::vector<State> states = {
      {"searching", [&] { start("tax"); }, false},
      {"results",
       [&] {
         hits(0, 8);
         selectByEngine(2);
         finish();
       },
       true},
      {"not_found",
       [&] {
         start("none");
         finish();
       },
       false},
  };
  for (const Look& look : looks) {
    show(look.theme);
    for (const State& state : states) {
      state.enter();
      const ui::Image picture = tester->renderImage();
      const std::string file = std::string("findpad_") + state.name + "_" + look.name + ".png";
      EXPECT_TRUE(picture.savePng(std::string(test_paths::buildDir()) + "/" + file));
      // The pad's lower part is empty in every state here.
      EXPECT_EQ(picture.pixelAt(800 - 110, 590), look.theme.primaryColorDark) << file;
      bool highlighted = false;
      // Scans only the pad's columns and stops at the first pixel of exactly the highlight colour.
      // Only the state with a selected hit may have one.
      for (int y = 0; y < 600 && !highlighted; ++y)
        for (int x = 800 - 220; x < 800 && !highlighted; ++x)
          highlighted = picture.pixelAt(x, y) == look.colors.findHighlightColor;
      EXPECT_EQ(highlighted, state.highlight) << file;
    }
  }
}

}  // namespace
}  // namespace folivra
