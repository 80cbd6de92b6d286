/*
 * Drives a tab's find pad against a fake engine and a fake host, then checks what the searcher
 * reports and what the two fakes were sent. Calls and key events go in through searcher(); hits
 * and selection changes come back through hit() and selectByEngine(), which play the engine's
 * part. Tests run the loop until idle before they read the requests the engine received. All tests
 * but the last begin with open(), which delivers five page dimensions and asserts that the tab is
 * loaded.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/src/text_util.h"
#include "tests/support/editor_fixture.h"
#include "ui/services/logical_keyboard_key.h"
#include "ui/widgets/focus_manager.h"
#include "ui/widgets/text_editing_controller.h"
#include "workspace/arena/find/searcher.h"
#include "workspace/workspace.h"

namespace folivra {
namespace {

using nlohmann::json;
using Key = ui::LogicalKeyboardKey;

// A document tab on the fake engine whose document has opened.
class SearcherTest : public testing::EditorFixture {
 protected:
  SearcherTest() {
    // The environment is filled before the tab is made, because it is handed to the tab's
    // constructor. The attribute reader answers at once with no value, so nothing here depends on
    // a real file.
    environment.editorServices = services;
    environment.readAttribute = [](std::string, std::string) {
      return ui::Future<std::optional<std::string>>::fromValue(std::nullopt);
    };
    tab = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/report.pdf", ""}),
                                            json::object(), environment);
    // The load is started without being awaited; running the loop until idle is what carries it
    // forward.
    ui::unawaited(tab->ensureLoaded());
    loop.runUntilIdle();
  }

  void open() {
    deliver(dimensions({1, 2, 3, 4, 5}));
    ASSERT_TRUE(tab->isLoaded());
  }

  Searcher& searcher() { return tab->searcher(); }

  // The page index reaches the rows unshifted: hit(0, 1) gives the rows "p1" and "r0".
  void hit(int index, int page, const std::string& text = "tax") {
    deliver(json{{"_name", "/Find.Result"},
                 {"index", index},
                 {"pageIndex", page},
                 {"pre", "a "},
                 {"text", text},
                 {"post", " b"}});
  }
  void selectByEngine(int index) { deliver(json{{"_name", "/Find.SelectionChanged"}, {"index", index}}); }

  // The rows as "p<page>" and "r<hit>".
  std::vector<std::string> rows() {
    std::vector<std::string> names;
    // A row is either a plain int, the header of a page, or a FindResultItem, one hit. The index
    // in "r<hit>" is the engine's, not the row's position.
    for (const SearchItem& item : searcher().items()) {
      if (const int* page = std::get_if<int>(&item)) {
        names.push_back("p" + std::to_string(*page));
      } else {
        names.push_back("r" + std::to_string(std::get<FindResultItem>(item).index));
      }
    }
    return names;
  }

  json history() { return host.store("searchHistory")["data"]; }

  // Goes straight to onKey(), so no focus is needed. False means the searcher left the key to the
  // text field.
  bool key(const Key& key, ui::KeyEventType type = ui::KeyEventType::down) {
    return searcher().onKey(ui::KeyEvent{.type = type, .logicalKey = key}) == ui::KeyEventResult::handled;
  }

  // Declared before the tab, so it is destroyed after it.
  WorkspaceEnvironment environment;
  std::shared_ptr<EditorWorkspace> tab;
};

TEST_F(SearcherTest, ABlankTextChangesNothing) {
  open();
  // The braces make a JSON array with one string, not a plain string, which is the form the
  // history has.
  host.store("searchHistory")["data"] = json{"older"};
  for (const char* blank : {"", "   ", "\t\n"}) {
    engine.clearReceived();
    searcher().start(blank);
    loop.runUntilIdle();
    EXPECT_TRUE(engine.receivedNamed("/Find.Start").empty()) << '"' << blank << '"';
    EXPECT_TRUE(engine.receivedNamed("/Find.Stop").empty());
    EXPECT_FALSE(searcher().visible());
  }
  EXPECT_TRUE(logged("search text is empty"));
  // No update reaches the host either, so the stored history is not even rewritten with the same
  // content.
  EXPECT_TRUE(host.receivedNamed("/Config.Update").empty());
  EXPECT_EQ(history(), json{"older"});
  // The trace may be empty at this point, and back() on an empty list is undefined, hence the
  // first half of the condition.
  EXPECT_TRUE(tracer->events.empty() || tracer->events.back() != "find_start");
}

TEST_F(SearcherTest, StartingSearchesTheTrimmedTextAndKeepsItFirstInTheHistory) {
  open();
  // Stored before this run: the new texts go in front of it.
  host.store("searchHistory")["data"] = json{"older"};
  struct Case {
    const char* text;
    json history;
  };
  // The cases build on each other's history. "  A " is stored trimmed in front of "older"; the
  // second "B" adds no duplicate; "older", last in B, A, older, moves to the front instead of
  // appearing twice.
  for (const Case& c : std::vector<Case>{{"  A ", json{"A", "older"}},
                                         {"B", json{"B", "A", "older"}},
                                         {"B", json{"B", "A", "older"}},
                                         {"older", json{"older", "B", "A"}}}) {
    engine.clearReceived();
    searcher().start(c.text);
    loop.runUntilIdle();
    EXPECT_EQ(history(), c.history) << c.text;
    const auto starts = engine.receivedNamed("/Find.Start");
    ASSERT_EQ(starts.size(), 1u) << c.text;
    EXPECT_EQ(starts[0]["text"], std::string(trim(c.text)));
  }
  EXPECT_TRUE(searcher().visible());
  EXPECT_EQ(searcher().textController().text(), "older");
  const ui::TextSelection& selection = searcher().textController().selection();
  EXPECT_EQ(selection.start(), 0);
  // "older" has five characters, so 0 to 5 covers it and the next typing replaces it.
  EXPECT_EQ(selection.end(), 5) << "the whole text selected";
  EXPECT_EQ(tracer->events.back(), "find_start");
}

TEST_F(SearcherTest, RowsGroupHitsUnderTheirPagesInTheOrderTheyArrive) {
  open();
  int started = 0;
  int selectedChanges = 0;
  searcher().setFindpadCallbacks([&] { ++started; }, [&] { ++selectedChanges; });
  searcher().start("tax");
  // Checked without running the loop: start() resets its state and calls back before it returns.
  // The selected index is already 0 with no hits, so only a current item index of -1 tells that no
  // row is selected.
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(searcher().inProgress());
  EXPECT_EQ(searcher().resultCount(), 0);
  EXPECT_EQ(searcher().selectedResultIndex(), 0);
  EXPECT_EQ(searcher().currentItemIndex(), -1);

  hit(0, 1);
  hit(1, 1);
  hit(2, 4);
  EXPECT_EQ(rows(), (std::vector<std::string>{"p1", "r0", "r1", "p4", "r2"}));
  // A late hit of a page that has its header goes at the end, without a second header.
  hit(3, 1);
  EXPECT_EQ(rows(), (std::vector<std::string>{"p1", "r0", "r1", "p4", "r2", "r3"}));
  EXPECT_EQ(searcher().resultCount(), 4);
  // Reaching the total ends the search: 5 of 5 gives a progress of 1.0 and clears inProgress().
  deliver(json{{"_name", "/Find.Progress"}, {"finded", 5}, {"total", 5}});
  EXPECT_FALSE(searcher().inProgress());
  EXPECT_DOUBLE_EQ(searcher().progress(), 1.0);

  struct Case {
    int selected;
    int row;
  };
  // The row index counts the page headers too. In p1, r0, r1, p4, r2, r3 hit 0 is row 1, hit 2 is
  // row 4 and the late hit 3 is row 5.
  for (const Case& c : std::vector<Case>{{0, 1}, {2, 4}, {3, 5}}) {
    selectByEngine(c.selected);
    EXPECT_EQ(searcher().selectedResultIndex(), c.selected);
    EXPECT_EQ(searcher().currentItemIndex(), c.row) << c.selected;
  }
  // One call for each of the three deliveries, even for hit 0, whose index was selected already.
  EXPECT_EQ(selectedChanges, 3);

  // A new search starts its rows, its count and its selection over.
  searcher().start("fee");
  EXPECT_EQ(started, 2);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(searcher().currentItemIndex(), -1);
  EXPECT_EQ(searcher().selectedResultIndex(), 0);
  EXPECT_TRUE(searcher().inProgress());
  EXPECT_DOUBLE_EQ(searcher().progress(), 0.0);
  hit(0, 2);
  EXPECT_EQ(rows(), (std::vector<std::string>{"p2", "r0"}));
}

TEST_F(SearcherTest, TheFieldsKeysStepThroughTheHitsAndClose) {
  open();
  searcher().start("tax");
  for (int i = 0; i < 3; ++i) hit(i, 0);
  selectByEngine(0);
  // Each stepping key asks the engine for a hit; the selection moves when
  // the engine answers, as it does here.
  struct Case {
    const char* name;
    const Key& key;
    ui::KeyEventType type;
    int selected;
    // None means that the key must send no request.
    std::optional<int> asked;
  };
  // The hits are 0 to 2 and stepping does not wrap: Up on 0 and Down on 2 ask for nothing. A held
  // key steps like a pressed one, so repeat from 1 asks for 2.
  const std::vector<Case> cases = {
      {"Up on the first", Key::arrowUp, ui::KeyEventType::down, 0, std::nullopt},
      {"Down", Key::arrowDown, ui::KeyEventType::down, 0, 1},
      {"Down held", Key::arrowDown, ui::KeyEventType::repeat, 1, 2},
      {"Down on the last", Key::arrowDown, ui::KeyEventType::down, 2, std::nullopt},
      {"Up held", Key::arrowUp, ui::KeyEventType::repeat, 2, 1},
  };
  for (const Case& c : cases) {
    selectByEngine(c.selected);
    engine.clearReceived();
    // Keys at either end are handled as well, although they send nothing, so they do not fall
    // through to the field.
    EXPECT_TRUE(key(c.key, c.type)) << c.name;
    loop.runUntilIdle();
    const auto asked = engine.receivedNamed("/Find.Select");
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u) << c.name;
    if (c.asked) EXPECT_EQ(asked[0]["index"], *c.asked) << c.name;
  }
  // Releases and other keys are the field's.
  EXPECT_FALSE(key(Key::arrowDown, ui::KeyEventType::up));
  EXPECT_FALSE(key(Key::keyA));

  // Enter searches what the field holds.
  searcher().textController().setText("fee");
  engine.clearReceived();
  EXPECT_TRUE(key(Key::enter));
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/Find.Start").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Find.Start")[0]["text"], "fee");

  for (const Key* closing : {&Key::escape, &Key::tab}) {
    // Each round searches again, since the closing key of the round before has hidden the pad and
    // emptied the field.
    searcher().start("tax");
    loop.runUntilIdle();
    // Cleared after start(), so that the one stop counted below belongs to the closing key.
    engine.clearReceived();
    EXPECT_TRUE(key(*closing));
    loop.runUntilIdle();
    EXPECT_EQ(engine.receivedNamed("/Find.Stop").size(), 1u);
    EXPECT_FALSE(searcher().inProgress());
    EXPECT_FALSE(searcher().visible());
    EXPECT_EQ(searcher().textController().text(), "");
    EXPECT_EQ(tracer->events.back(), "find_hide");
  }
}

TEST_F(SearcherTest, WidthFollowsTheSidePanelsRule) {
  open();
  searcher().show();
  struct Case {
    double requested;
    double width;
    bool visible;
  };
  // Each from a shown pad of width 300.
  for (const Case& c : std::vector<Case>{
           {179, 300, true}, {401, 300, true}, {187, 220, false}, {188, 188, true}, {400, 400, true}}) {
    // Width and visibility are both restored, because the round with 187 leaves the pad hidden at
    // 220.
    searcher().setWidth(300);
    searcher().show();
    searcher().setWidth(c.requested);
    EXPECT_EQ(searcher().width(), c.width) << c.requested;
    EXPECT_EQ(searcher().visible(), c.visible) << c.requested;
  }
}

TEST_F(SearcherTest, ThePadShowsOnlyOnceTheTabHasLoaded) {
  // A second tab is needed, as the fixture's constructor has already loaded its own.
  auto later = std::make_shared<EditorWorkspace>(DocumentInitialParams::fromURI(URI{"/docs/later.pdf", ""}),
                                                 json::object(), environment);
  // The request is remembered: the pad appears after the load without a second show().
  later->searcher().show();
  EXPECT_FALSE(later->searcher().visible());
  ui::unawaited(later->ensureLoaded());
  loop.runUntilIdle();
  EXPECT_TRUE(later->searcher().visible());
  later->searcher().hide();
  EXPECT_FALSE(later->searcher().visible());
}

}  // namespace
}  // namespace folivra
