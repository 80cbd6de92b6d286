/*
 * Drives the editor's FindManager with engine messages and checks the results, progress and
 * selection it keeps, along with the requests it sends. find() sends a stop and then a start;
 * hits, progress and selection come back as separate messages that the tests deliver by hand.
 * Asking for a selection only sends a request, and selected() follows when the engine reports the
 * change. Requests go out through the event loop, so a test runs it until idle before it looks at
 * what the engine received.
 */
#include <gtest/gtest.h>

#include "pdf/src/find.h"
#include "tests/support/editor_fixture.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::EditorFixture;

class FindTest : public EditorFixture {
 protected:
  FindTest() {
    loadedEditor();
    // Added once the editor is loaded; tests compare the count before and after a message to see
    // whether listeners were told.
    find().addListener([this] { ++notified; });
  }

  FindManager& find() { return *editor->findManager(); }

  std::vector<std::string> sentFindNames() const {
    std::vector<std::string> names;
    for (const json& sent : engine.received()) {
      std::string name = sent["_name"];
      if (name.starts_with("/Find.")) names.push_back(name);
    }
    return names;
  }

  // Index and page are json rather than int, so that a test can also send strings and numbers no
  // int can hold.
  static json result(json index, const std::string& text, json page = 0) {
    return {{"_name", "/Find.Result"}, {"index", index}, {"pageIndex", page},
            {"pre", "before "},        {"text", text},   {"post", " after"}};
  }

  // The engine's first hits, in order.
  void deliverResults(const std::vector<std::string>& texts) {
    // Each hit's index equals the number of hits before it, so on an empty list every one is
    // appended.
    for (std::size_t i = 0; i < texts.size(); ++i) deliver(result(i, texts[i]));
  }

  void selectByEngine(int index) { deliver(json{{"_name", "/Find.SelectionChanged"}, {"index", index}}); }

  int notified = 0;
};

TEST_F(FindTest, EachSearchStartsOver) {
  find().find("tax");
  loop.runUntilIdle();
  EXPECT_TRUE(find().searching());
  EXPECT_EQ(sentFindNames(), (std::vector<std::string>{"/Find.Stop", "/Find.Start"}));
  json start = engine.receivedNamed("/Find.Start")[0];
  // The id belongs to the single message and would spoil the comparison of the whole object.
  start.erase("_id");
  EXPECT_EQ(start, (json{{"_name", "/Find.Start"}, {"text", "tax"}, {"caseSensitive", false}, {"contextLength", 48}}));
  deliverResults({"tax", "Tax"});

  engine.clearReceived();
  find().find("tax");
  loop.runUntilIdle();
  // The same text again is still a new search: the two hits of the first are dropped.
  EXPECT_TRUE(find().results().empty());
  EXPECT_EQ(sentFindNames(), (std::vector<std::string>{"/Find.Stop", "/Find.Start"}));

  // An empty text only stops the engine.
  engine.clearReceived();
  find().find("");
  loop.runUntilIdle();
  EXPECT_EQ(sentFindNames(), (std::vector<std::string>{"/Find.Stop"}));
  EXPECT_EQ(find().text(), "");
  // An empty text does not end the search state; only the stop() below does, which sends the
  // second /Find.Stop.
  EXPECT_TRUE(find().searching());

  find().stop();
  loop.runUntilIdle();
  EXPECT_FALSE(find().searching());
  EXPECT_EQ(sentFindNames(), (std::vector<std::string>{"/Find.Stop", "/Find.Stop"}));
}

TEST_F(FindTest, ProgressIsTheShareSearched) {
  struct Case { json finded, total; double progress; bool searching; };
  // Progress is finded / total, so 1 of 4 gives 0.25. Both must be integers: 4.0 is refused, or 3
  // of 4.0 would show 0.75. The value is clamped, so 9 of 4 gives 1. A total of 0 counts as
  // finished, and reaching 1 ends searching().
  for (const Case& c : std::vector<Case>{{1, 4, 0.25, true},
                                         {"2", 4, 0.0, true},   // ignored: the new search's 0 stays
                                         {3, 4.0, 0.0, true},   // ignored
                                         {-2, 4, 0.0, true},    // kept within 0..1
                                         {0, 0, 1.0, false},
                                         {4, 4, 1.0, false},
                                         {9, 4, 1.0, false}}) {
    find().find("a");
    loop.runUntilIdle();
    deliver(json{{"_name", "/Find.Progress"}, {"finded", c.finded}, {"total", c.total}});
    EXPECT_DOUBLE_EQ(find().progress(), c.progress) << c.finded << "/" << c.total;
    EXPECT_EQ(find().searching(), c.searching) << c.finded << "/" << c.total;
  }
}

TEST_F(FindTest, ResultsGoWhereTheEngineNumbersThem) {
  find().find("a");
  deliverResults({"first", "second"});
  struct Case { json index; std::vector<std::string> texts; };
  // The rounds build on one another. With two hits, index 3 would leave a gap and -1 names no
  // place, so both are dropped. Index 2 equals the size and appends, and index 0 inserts at the
  // front and pushes the rest back.
  for (const Case& c : std::vector<Case>{{3, {"first", "second"}},
                                         {-1, {"first", "second"}},
                                         {2, {"first", "second", "new"}},
                                         {0, {"new", "first", "second", "new"}}}) {
    deliver(result(c.index, "new"));
    std::vector<std::string> texts;
    for (const FindResultItem& item : find().results()) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts) << c.index;
  }
  EXPECT_EQ(find().results()[0], (FindResultItem{0, 0, "before ", "new", " after"}));

  // Neither a hit without its context nor one on a page that no row can
  // name (a negative or wider than an int page index) is taken.
  json withoutPost = result(4, "x");
  withoutPost.erase("post");
  // Index 4 would append to the four hits, so only the malformed field can be what stops these.
  // Cut down to 32 bits, 4294967296 would pass for page 0. 2147483647 does fit an int, but its
  // one-based page number would not.
  for (const json& malformed :
       {withoutPost, result(4, "x", -1), result(4, "x", 2147483647), result(4, "x", 4294967296LL),
        result(4, "x", 18446744073709551615ULL), result(4, "x", "3")}) {
    int before = notified;
    deliver(malformed);
    EXPECT_EQ(find().results().size(), 4u) << malformed["pageIndex"];
    EXPECT_EQ(notified, before);
  }
  EXPECT_TRUE(logged("[find] /Find.Result is malformed: "));
}

TEST_F(FindTest, ANewSearchForgetsTheSelectionAndProgressOfTheLast) {
  find().find("a");
  deliverResults({"a0", "a1", "a2"});
  deliver(json{{"_name", "/Find.Progress"}, {"finded", 3}, {"total", 3}});
  selectByEngine(2);
  ASSERT_EQ(find().selected()->index, 2);

  // The new search's hits reuse the old indexes: a kept selection would
  // name a hit of the old search.
  find().find("b");
  // Checked without running the loop: the old state is gone as soon as find() returns, before the
  // engine can answer.
  EXPECT_EQ(find().selected(), std::nullopt);
  EXPECT_DOUBLE_EQ(find().progress(), 0.0);
  EXPECT_FALSE(find().canForward());
}

// The engine renumbers and drops hits when pages move or go: kept rows
// would select hits on other pages. A new layout of the same pages, or a
// search the user ended, starts nothing.
TEST_F(FindTest, ASearchStartsOverWhenThePagesChange) {
  find().find("a");
  deliverResults({"a0", "a1", "a2"});
  selectByEngine(1);
  struct Case { const char* name; std::vector<std::int64_t> pages; bool startsOver; };
  for (const Case& c : {Case{"two-up: same pages", {1, 2, 3}, false}, Case{"page 1 removed", {2, 3}, true},
                        Case{"pages swapped", {3, 2}, true}}) {
    // A restarted search has no selection, so one is made for the next round to lose.
    if (!find().selected()) selectByEngine(0);
    loop.runUntilIdle();
    engine.clearReceived();
    deliver(dimensions(c.pages));
    loop.runUntilIdle();
    if (c.startsOver) {
      EXPECT_EQ(sentFindNames(), (std::vector<std::string>{"/Find.Stop", "/Find.Start"})) << c.name;
      // The restart repeats the text of the running search; nobody calls find() again here.
      EXPECT_EQ(engine.receivedNamed("/Find.Start")[0]["text"], "a") << c.name;
      EXPECT_TRUE(find().results().empty()) << c.name;
      EXPECT_EQ(find().selected(), std::nullopt) << c.name;
      deliverResults({"b0", "b1"});
    } else {
      EXPECT_TRUE(sentFindNames().empty()) << c.name;
      EXPECT_EQ(find().results().size(), 3u) << c.name;
      EXPECT_TRUE(find().selected()) << c.name;
    }
  }
  find().stop();
  loop.runUntilIdle();
  engine.clearReceived();
  // The last round left the pages as 3, 2, so this order is a change that would restart a search
  // still running.
  deliver(dimensions({2, 3}));
  loop.runUntilIdle();
  EXPECT_TRUE(sentFindNames().empty()) << "an ended search stays ended";
}

TEST_F(FindTest, SelectionMovesOnlyWhenTheEngineSaysSo) {
  find().find("a");
  EXPECT_FALSE(find().canForward()) << "no hit yet";
  deliverResults({"a0", "a1", "a2"});
  // With none selected, forward goes to the first hit; backward nowhere.
  EXPECT_FALSE(find().canBackward());
  find().forward();
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/Find.Select").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Find.Select")[0]["index"], 0);
  engine.clearReceived();

  find().setSelected(find().results()[1]);
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/Find.Select").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Find.Select")[0]["index"], 1);
  // setSelected() has only asked. The selection stays empty until the engine reports it.
  EXPECT_EQ(find().selected(), std::nullopt);
  selectByEngine(1);
  EXPECT_EQ(find().selected()->text, "a1");

  // Stepping asks for the neighbour; stepping past either end asks nothing.
  struct Case { int selected; bool forward; std::optional<int> asked; };
  // Three hits have the indexes 0 to 2. From 1, forward asks for 2 and backward for 0; from 2
  // forward and from 0 backward nothing is sent. The last row leaves hit 0 selected, which the
  // checks after the loop rely on.
  for (const Case& c : std::vector<Case>{{1, true, 2}, {1, false, 0}, {2, true, {}}, {0, false, {}}}) {
    selectByEngine(c.selected);
    engine.clearReceived();
    c.forward ? find().forward() : find().backward();
    loop.runUntilIdle();
    auto asked = engine.receivedNamed("/Find.Select");
    EXPECT_EQ(asked.size(), c.asked ? 1u : 0u) << c.selected << c.forward;
    if (c.asked && !asked.empty()) EXPECT_EQ(asked[0]["index"], *c.asked);
  }

  // A stale hit or a selection the results do not hold changes nothing.
  engine.clearReceived();
  find().setSelected(FindResultItem{7, 0, "", "gone", ""});
  find().setSelected(find().results()[0]);  // already selected
  loop.runUntilIdle();
  EXPECT_TRUE(engine.receivedNamed("/Find.Select").empty());
  EXPECT_TRUE(logged("cannot select hit 7 of 3 results"));
  // Index 3 is one past the last of three hits, so the message is ignored and hit 0 stays
  // selected.
  selectByEngine(3);
  EXPECT_EQ(find().selected()->index, 0);
}

}  // namespace
}  // namespace folivra
