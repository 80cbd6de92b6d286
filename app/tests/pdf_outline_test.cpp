/*
 * Follows a document's outline through the OutlineManager: read from the engine, edited as the
 * view's tree of nodes, and written back when the document is saved. Loading waits for the
 * document to finish opening, then sends /Load and decodes the entries into a tree. An edit marks
 * both outline and document dirty, and a save must get /Set accepted before it sends
 * /Document.Save. Destinations are page indexes, so a change of pages either reads the outline
 * again or, with unwritten edits, moves the indexes here.
 */
#include <gtest/gtest.h>

#include "pdf/src/outline.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/fake_outline_node.h"

namespace folivra {
namespace {

using nlohmann::json;
using testing::EditorFixture;
using testing::FakeOutlineNode;

class OutlineTest : public EditorFixture {
 protected:
  OutlineManager& outline() { return *editor->outlineManager(); }

  // An editor of nine pages whose outline the engine gives as `data`.
  OutlineManager& loadedOutline(json data) {
    // The answer is scripted first, because running the loop after ensureLoaded() sends /Load and
    // needs it.
    engine.replyLater("/Load", json{{"data", std::move(data)}});
    loadedEditor({1, 2, 3, 4, 5, 6, 7, 8, 9});
    ui::unawaited(outline().ensureLoaded());
    loop.runUntilIdle();
    return outline();
  }

  // The user's edit: the view's tree of the loaded outline, with `change` applied.
  void edit(const std::function<void(FakeOutlineNode&)>& change) {
    auto root = FakeOutlineNode::tree(outline(), outline().root());
    change(*root);
    // Handing over the tree is what makes the edit: even a `change` that does nothing marks a
    // loaded outline dirty.
    outline().onOutlineViewDirty(root);
  }

  // Gives back the future rather than its value, since the save is still pending when a test holds
  // back the answer to /Set.
  ui::Future<bool> save() {
    ui::Future<bool> saved = editor->document().save();
    loop.runUntilIdle();
    return saved;
  }
};

TEST_F(OutlineTest, EntriesAreDecodedWithinTheDocument) {
  // Nine pages have the indexes 0 to 8, so page 9 and page -1 give no destination, yet their
  // entries stay. A coordinate that is missing or not a number becomes 0. Items that are not
  // objects are dropped, here and among children, so five items give four entries.
  loadedOutline(json::array({
      {{"title", "Intro"}, {"page", 2}, {"x", 10}, {"y", 20.5}, {"children", json::array()}},
      {{"title", "Past the end"}, {"page", 9}, {"x", 1}, {"y", 1}},
      {{"title", "Parts"}, {"page", 0}, {"y", "top"}, {"children", json::array({3, {{"title", "One"}}})}},
      {{"page", -1}},
      "not an entry",
  }));
  ASSERT_TRUE(outline().isLoaded());
  ASSERT_EQ(engine.receivedNamed("/Load").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Load")[0]["_handler"], "OUTLINE");

  const auto& entries = outline().root().children;
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].destination, (Destination{2, ui::Offset(10, 20.5), 1.0, true}));
  EXPECT_EQ(entries[1].destination, std::nullopt) << "page 9 of 9 pages";
  EXPECT_EQ(entries[1].title, "Past the end");
  EXPECT_EQ(entries[2].destination, (Destination{0, ui::Offset(0, 0), 1.0, true}));
  ASSERT_EQ(entries[2].children.size(), 1u);
  EXPECT_EQ(entries[2].children[0].toString(), "\"One\" (null) [0]");
  // The text shows title, destination and number of children. The stray 3 among the children is
  // not counted.
  EXPECT_EQ(entries[2].toString(), "\"Parts\" (P0/(0,0)) [1]");
  EXPECT_EQ(entries[3].title, "") << "an entry without a title keeps its place";
}

TEST_F(OutlineTest, FailedOrOddLoadsGiveAnEmptyLoadedOutline) {
  // The first reply is a refusal, and the second carries an object where the list of entries
  // belongs. Both end as loaded and empty, so whoever waits for the outline is not left waiting.
  for (json reply : {json{{"_success", false}, {"_error", "broken"}}, json{{"data", {{"title", "x"}}}}}) {
    engine.replyLater("/Load", reply);
    loadedEditor();
    ui::unawaited(outline().ensureLoaded());
    loop.runUntilIdle();
    EXPECT_TRUE(outline().isLoaded()) << reply;
    EXPECT_TRUE(outline().root().children.empty()) << reply;
  }
}

// The sidebar may ask before the engine has opened the document; the
// outline loads once loading ends, either way, and only once.
TEST_F(OutlineTest, LoadWaitsForTheDocumentAndHappensOnce) {
  struct Case { const char* name; json end; };
  // Opening ends in success with the page dimensions, or in failure with /DidFinishLoading. The
  // outline is asked for after either.
  for (const Case& c : {Case{"loaded", dimensions({1, 2})},
                        Case{"failed", json{{"_name", "/DidFinishLoading"}, {"_success", false}, {"_errorCode", 3}}}}) {
    engine.clearReceived();
    engine.holdLateReplies("/Load");
    openEditor();
    int notified = 0;
    outline().addListener([&] { ++notified; });
    ui::unawaited(outline().ensureLoaded());
    loop.runUntilIdle();
    EXPECT_TRUE(engine.receivedNamed("/Load").empty()) << c.name;

    deliver(c.end);
    // The second request joins the load the first one started, so the engine sees a single /Load.
    ui::unawaited(outline().ensureLoaded());
    loop.runUntilIdle();
    ASSERT_EQ(engine.receivedNamed("/Load").size(), 1u) << c.name;
    EXPECT_TRUE(outline().isLoading()) << c.name;

    // The answer was held back so that isLoading() could be seen. Its arrival is the one change
    // listeners hear of.
    engine.sendLateReply("/Load", engine.receivedNamed("/Load")[0]["_id"], json{{"data", json::array()}});
    loop.runUntilIdle();
    EXPECT_TRUE(outline().isLoaded()) << c.name;
    EXPECT_EQ(notified, 1) << c.name;
    ui::unawaited(outline().ensureLoaded());
    loop.runUntilIdle();
    EXPECT_EQ(engine.receivedNamed("/Load").size(), 1u) << c.name;
  }
}

TEST_F(OutlineTest, NewNodesAreUntitledOrCopiesWithoutChildren) {
  loadedOutline(json::array());
  OutlineItem fresh = outline().createNode(nullptr, std::nullopt, nullptr, std::nullopt);
  EXPECT_EQ(fresh.toString(), "\"Untitled\" (null) [0]");
  OutlineItem source{"Chapter", Destination{3, ui::Offset(1, 2), 1.0, true}, {OutlineItem{"Section", {}, {}}}};
  // With a source given, the title argument is not used: the copy takes the source's title and
  // destination but leaves its child behind.
  OutlineItem copy = outline().createNode(nullptr, "ignored", &source, std::nullopt);
  EXPECT_EQ(copy.toString(), "\"Chapter\" (P3/(1,2)) [0]");
}

// What is written is the view's tree of nodes, once per edit.
TEST_F(OutlineTest, AnEditIsWrittenOnceBeforeTheSave) {
  loadedOutline(json::array({{{"title", "Intro"}, {"page", 1}, {"x", 5}, {"y", 6}, {"children", json::array()}}}));
  engine.replyLater("/Set");
  engine.replyLater("/Document.Save");
  edit([&](FakeOutlineNode& root) {
    auto added = std::make_shared<FakeOutlineNode>();
    // The node is created with the root as parent but hung below Intro. The written tree follows
    // where the nodes hang, so it comes out as Intro's child.
    added->data = outline().createNode(&root, std::nullopt, nullptr, std::nullopt);
    root.children[0]->children.push_back(added);
  });
  EXPECT_TRUE(outline().dirty());
  EXPECT_TRUE(editor->document().dirty());

  EXPECT_TRUE(save().value());
  ASSERT_EQ(engine.receivedNamed("/Set").size(), 1u);
  json set = engine.receivedNamed("/Set")[0];
  EXPECT_EQ(set["_handler"], "OUTLINE");
  // An entry without a destination is written without page, x and y, not with zeros, which would
  // point it at the first page.
  EXPECT_EQ(set["data"], json::parse(R"([{"title": "Intro", "page": 1, "x": 5.0, "y": 6.0,
                                          "children": [{"title": "Untitled", "children": []}]}])"));
  EXPECT_FALSE(logged("Intro")) << "the user's titles stay out of the log";
  std::vector<std::string> order;
  for (const json& sent : engine.received())
    if (sent["_name"] == "/Set" || sent["_name"] == "/Document.Save") order.push_back(sent["_name"]);
  // The other way round, the file would be saved without the edit.
  EXPECT_EQ(order, (std::vector<std::string>{"/Set", "/Document.Save"}));
  EXPECT_FALSE(outline().dirty());

  // Dirties the document but not the outline: the next save writes the file and sends no second
  // /Set.
  editor->document().setDirty(true);
  EXPECT_TRUE(save().value());
  EXPECT_EQ(engine.receivedNamed("/Set").size(), 1u);
  EXPECT_EQ(engine.receivedNamed("/Document.Save").size(), 2u);
}

TEST_F(OutlineTest, RefusedOutlineStopsTheSaveAndKeepsTheEdit) {
  loadedOutline(json::array({{{"title", "Intro"}, {"children", json::array()}}}));
  engine.replyLater("/Set", json{{"_success", false}, {"_error", "no"}});
  engine.replyLater("/Document.Save");
  edit([](FakeOutlineNode& root) { root.children[0]->data.title = "Renamed"; });

  EXPECT_FALSE(save().value());
  EXPECT_EQ(engine.receivedNamed("/Set").size(), 1u);
  // A refused outline ends the save before the file is written, and both dirty flags stay set so
  // that the user can try again.
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
  EXPECT_TRUE(outline().dirty());
  EXPECT_TRUE(editor->document().dirty());
  ASSERT_EQ(alerts->shown.size(), 1u);
  EXPECT_EQ(alerts->shown[0].id, "save_failed_prompt");
  EXPECT_EQ(tracer->events.back(), "/failed_saved_9");

  engine.replyLater("/Set");
  EXPECT_TRUE(save().value());
  ASSERT_EQ(engine.receivedNamed("/Set").size(), 2u);
  // The retry sends the renamed title without a new edit, since the refused write did not use the
  // edit up.
  EXPECT_EQ(engine.receivedNamed("/Set")[1]["data"][0]["title"], "Renamed");
  EXPECT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
  EXPECT_FALSE(editor->document().dirty());
}

// While the outline loads the view builds its tree from it, which is no
// edit; an edit made while the engine takes the tree is written too before
// the file is.
TEST_F(OutlineTest, OnlyTheUsersEditsMarkTheOutlineChanged) {
  engine.holdLateReplies("/Load");
  loadedEditor();
  ui::unawaited(outline().ensureLoaded());
  loop.runUntilIdle();
  // Reported while /Load is still unanswered, so it is taken for the view building its tree and
  // not for an edit.
  outline().onOutlineViewDirty(std::make_shared<FakeOutlineNode>());
  EXPECT_FALSE(outline().dirty());
  EXPECT_FALSE(editor->document().dirty());
  engine.sendLateReply("/Load", engine.receivedNamed("/Load")[0]["_id"], json{{"data", json::array()}});
  loop.runUntilIdle();

  engine.holdLateReplies("/Set");
  engine.replyLater("/Document.Save");
  edit([](FakeOutlineNode&) {});
  // The save sends the first /Set and then waits, as its answer is held. The edit that follows
  // therefore lands in the middle of the save.
  ui::Future<bool> saving = save();
  edit([](FakeOutlineNode& root) {
    auto added = std::make_shared<FakeOutlineNode>();
    added->data.title = "Late";
    root.children.push_back(added);
  });
  // Accepting the first tree does not finish the save: a newer edit is waiting, so a second /Set
  // goes out, and /Document.Save only follows the answer to that one.
  engine.sendLateReply("/Set", engine.receivedNamed("/Set")[0]["_id"]);
  loop.runUntilIdle();
  ASSERT_EQ(engine.receivedNamed("/Set").size(), 2u);
  EXPECT_TRUE(engine.receivedNamed("/Document.Save").empty());
  EXPECT_EQ(engine.receivedNamed("/Set")[1]["data"][0]["title"], "Late");
  engine.sendLateReply("/Set", engine.receivedNamed("/Set")[1]["_id"]);
  loop.runUntilIdle();
  EXPECT_TRUE(saving.value());
  EXPECT_FALSE(outline().dirty());
  EXPECT_EQ(engine.receivedNamed("/Document.Save").size(), 1u);
}

// Destinations name pages by index. When the pages move or go the engine's
// outline follows them and is read again; edits not yet written follow
// their pages here, and a reorganising writes them to the engine first.
TEST_F(OutlineTest, ThePagesChangingMovesTheDestinationsWithTheirPages) {
  auto entry = [](const char* title, int page) {
    return json{{"title", title}, {"page", page}, {"x", 0}, {"y", 0}, {"children", json::array()}};
  };
  // Indexes 1 and 3 of pages 1 to 9 are the pages with ids 2 and 4. Those ids are what the
  // destinations must keep following through the steps below.
  loadedOutline(json::array({entry("A", 1), entry("B", 3)}));
  int heard = 0;
  outline().addListener([&] { ++heard; });
  auto pages = [&] {
    std::string text;
    for (const OutlineItem& item : outline().root().children)
      text += item.title + "@" + (item.destination ? std::to_string(item.destination->page) : "-") + " ";
    return text;
  };

  // The same pages laid out anew: nothing to read.
  deliver(dimensions({1, 2, 3, 4, 5, 6, 7, 8, 9}));
  loop.runUntilIdle();
  EXPECT_EQ(engine.receivedNamed("/Load").size(), 1u);
  EXPECT_EQ(outline().revision(), 0);

  // Page 1 removed: the engine's outline, read again, is the tree now.
  engine.replyLater("/Load", json{{"data", json::array({entry("A", 0), entry("B", 2)})}});
  // Without page 1 every index drops by one, so A goes from 1 to 0 and B from 3 to 2. With no
  // unwritten edits, the engine's answer replaces the tree.
  deliver(dimensions({2, 3, 4, 5, 6, 7, 8, 9}));
  loop.runUntilIdle();
  EXPECT_EQ(engine.receivedNamed("/Load").size(), 2u);
  EXPECT_EQ(pages(), "A@0 B@2 ");
  EXPECT_EQ(outline().revision(), 1);
  EXPECT_EQ(heard, 1);

  // An edit not yet written when the pages change: each destination goes
  // with its page (ids 2 and 4), one to a page that went loses its place.
  edit([](FakeOutlineNode& root) { root.children[1]->data.title = "B2"; });
  // Page id 2 is gone, so A loses its destination. Id 4 now comes first, so B2 goes from index 2
  // to 0. Nothing is loaded, since the engine's outline lacks the rename, but the revision still
  // rises for the view.
  deliver(dimensions({4, 3, 5, 6, 7, 8, 9}));
  loop.runUntilIdle();
  EXPECT_EQ(engine.receivedNamed("/Load").size(), 2u) << "the edits are the truth";
  EXPECT_EQ(pages(), "A@- B2@0 ");
  EXPECT_EQ(outline().revision(), 2);
  EXPECT_TRUE(outline().dirty());

  // Reorganising writes the edits while their indexes are right, then
  // reads the outline back.
  engine.replyLater("/Set");
  engine.replyLater("/Document.ReorganizePages");
  engine.replyLater("/Load", json{{"data", json::array({entry("A", -1), entry("B2", 1)})}});
  // Swaps the first two pages, so the ids become 3, 4, 5 and so on, and B2's page moves from index
  // 0 to 1.
  ui::Future<bool> reorganized = editor->document().reorganizePages(encodeReorganize(
      {{.pageIndex = 1}, {.pageIndex = 0}, {.pageIndex = 2}, {.pageIndex = 3}, {.pageIndex = 4}, {.pageIndex = 5},
       {.pageIndex = 6}}));
  loop.runUntilIdle();
  std::vector<std::string> order;
  for (const json& sent : engine.received())
    if (sent["_name"] == "/Set" || sent["_name"] == "/Document.ReorganizePages") order.push_back(sent["_name"]);
  EXPECT_EQ(order, (std::vector<std::string>{"/Set", "/Document.ReorganizePages"}));
  // B2 is written with index 0, its place before the swap. Sent after the reorganising, that index
  // would name the page with id 3.
  EXPECT_EQ(engine.receivedNamed("/Set")[0]["data"][1]["page"], 0);
  EXPECT_FALSE(outline().dirty());
  // The new dimensions bring the third /Load. With the edits written, the outline is clean and the
  // engine's answer can be taken as the tree.
  deliver(dimensions({3, 4, 5, 6, 7, 8, 9}));
  loop.runUntilIdle();
  EXPECT_TRUE(reorganized.value());
  EXPECT_EQ(engine.receivedNamed("/Load").size(), 3u);
  EXPECT_EQ(pages(), "A@- B2@1 ");
}

}  // namespace
}  // namespace folivra
