// Notes, text markups and links: a note made for the text selection, the
// note's preferred colour, what a markup is hit at and what it copies, and
// a link's action as destination or web address.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/src/geometry_json.h"
#include "pdf/src/annotation/annotation_bucket.h"
#include "pdf/src/annotation/annotation_link.h"
#include "pdf/src/annotation/annotation_note.h"
#include "pdf/src/annotation/annotation_prefs.h"
#include "pdf/src/annotation/annotation_text_markup.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

// Drives note, markup and link annotations through a scripted engine that keeps the messages sent
// to it. A test puts records on the page with id 1, which page(0) reaches, or scripts a reply,
// then loads or creates elements through store(). Futures complete while the loop runs, so a call
// is followed by loop.runUntilIdle() before its value or its messages are read. Clearing the
// received messages first confines the later checks to what the step under test sent.
class AnnotationKindsTest : public ElementFixture {
 protected:
  // The cast is unchecked, so it holds only while the page's annotations() really is an
  // AnnotationBucket.
  AnnotationBucket& store() { return static_cast<AnnotationBucket&>(page(0).annotations()); }

  // The page's records, loaded into their kinds.
  template <class Kind>
  std::vector<std::shared_ptr<Kind>> load() {
    auto loading = store().elements();
    loop.runUntilIdle();
    std::vector<std::shared_ptr<Kind>> made;
    // A record that loads as another kind stays in the list as null instead of being dropped.
    // Positions therefore still match the loaded elements, and a size check alone does not prove
    // the kind.
    for (const auto& element : loading.value()) made.push_back(std::dynamic_pointer_cast<Kind>(element));
    return made;
  }
};

TEST_F(AnnotationKindsTest, ANoteForTheSelectionSitsAtTheMiddleOfItsFirstPagesBoxWithItsText) {
  struct Case {
    const char* name;
    json reply;
    json expectedRect;
    std::string expectedContents;
  };
  // In the first case page "0" counts, not "2", and the key "x" is no page number. Its two boxes
  // span 100 to 200 across and 100 to 140 down, so the middle is (150, 120). The 18 by 18 note has
  // its top left corner there, which gives [150, 120, 168, 138]. Without details the note falls
  // back to the origin with empty text.
  const Case cases[] = {
      {"two lines, a later page beside",
       {{"details",
         {{"text", "selected words"},
          {"rects", {{"2", {{0, 0, 5, 5}}}, {"0", {{100, 100, 200, 120}, {100, 120, 150, 140}}}, {"x", {{1, 1, 2, 2}}}}}}}},
       json::parse("[150.0, 120.0, 168.0, 138.0]"),
       "selected words"},
      {"no details", json::object(), json::parse("[0.0, 0.0, 18.0, 18.0]"), ""},
  };
  for (const Case& c : cases) {
    // The reply has to be in place before the note is created, because creating it is what asks
    // for the selection's details.
    engine.replyLater("/Selection.GetDetails", c.reply);
    engine.clearReceived();
    auto made = store().createAndInsert(AnnotationTypes::note(), {.initialProps = json{{"@selection", true}}});
    loop.runUntilIdle();
    ASSERT_NE(std::dynamic_pointer_cast<AnnotationNote>(made.value()), nullptr) << c.name;
    const json props = engine.receivedNamed("/Insert").at(0)["props"];
    EXPECT_EQ(props["rect"], c.expectedRect) << c.name;
    EXPECT_EQ(props["Contents"], c.expectedContents) << c.name;
    // "@selection" went in as true to ask for the selection's place and text. The inserted record
    // must carry it as false.
    EXPECT_EQ(props["@selection"], false) << c.name;
    EXPECT_EQ(props["Name"], "Comment") << c.name;
  }
}

TEST_F(AnnotationKindsTest, ANoteWithoutAColourCommitsThePreferredOneFirst) {
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Text"}, {"rect", {0, 0, 24, 24}}});
  // This record has its own colour, so the preferred one must not overwrite it.
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "Text"}, {"rect", {0, 0, 24, 24}}, {"C", 0xFF0000FFu}});
  const auto notes = load<AnnotationNote>();
  ASSERT_EQ(notes.size(), 2u);
  engine.clearReceived();
  // Both edits start before the loop runs, so their updates are queued side by side and the order
  // checked below is the order of sending.
  for (const auto& note : notes) ui::unawaited(note->setContents("hello"));
  loop.runUntilIdle();
  std::vector<json> sent;
  // The id is a number, so the braces build a two-element array [id, props] and not a JSON object.
  for (const json& update : engine.receivedNamed("/Update")) sent.push_back({update["id"], update["props"]});
  // Note 1 sends two separate updates, colour before contents, while note 2 sends its contents
  // alone.
  EXPECT_EQ(sent, (std::vector<json>{{1, {{"C", AnnotationPrefs::kYellow}}},
                                     {1, {{"Contents", "hello"}}},
                                     {2, {{"Contents", "hello"}}}}));
}

TEST_F(AnnotationKindsTest, AMarkupIsHitOnlyOnItsTextAndCannotBeDragged) {
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Highlight"}, {"rect", {0, 0, 30, 10}}, {"@rects", {{0, 0, 10, 10}, {20, 0, 30, 10}}}});
  // Not a list: reported, and nothing is hit.
  engine.addRecord(1, "ANNOTATION", {{"id", 2}, {"type", "StrikeOut"}, {"rect", {0, 20, 30, 30}}, {"@rects", "bad"}});
  // Capturing starts before the load, so the single report is counted whether loading or hit
  // testing makes it.
  LogCapture log;
  const auto markups = load<AnnotationTextMarkup>();
  ASSERT_EQ(markups.size(), 2u);
  // The boxes cover x from 0 to 10 and from 20 to 30. x = 15 lies inside the record's rect but in
  // the gap between them, so it must miss, and 35 is beyond both.
  for (const auto& [point, hits] : {std::pair{ui::Offset{5, 5}, true}, std::pair{ui::Offset{25, 5}, true},
                                     std::pair{ui::Offset{15, 5}, false}, std::pair{ui::Offset{35, 5}, false}})
    EXPECT_EQ(markups[0]->hitTest(point), hits) << toString(point);
  // (5, 25) is inside this record's rect, so a hit here would mean the rect was used in place of
  // the unreadable boxes.
  EXPECT_FALSE(markups[1]->hitTest({5, 25}));
  EXPECT_EQ(log.reports().size(), 1u);
  EXPECT_EQ(markups[0]->draggableBody(), nullptr);
  EXPECT_TRUE(markups[0]->draggableHandles().empty());
}

TEST_F(AnnotationKindsTest, AMarkupCopiesTheMarkedTextOrNothingWhenTheSnippetsDoNotCome) {
  engine.addRecord(1, "ANNOTATION", {{"id", 1}, {"type", "Underline"}, {"rect", {0, 0, 30, 10}}, {"@rects", json::array()}});
  const auto markup = load<AnnotationTextMarkup>().at(0);
  struct Case {
    const char* name;
    json reply;
    std::optional<std::string> copied;
  };
  // The order matters: one markup serves all cases and keeps its text once it has arrived. The
  // failing replies come first, so each later case still sends a request.
  const Case cases[] = {
      {"malformed", {{"snippets", {{"pre", "a"}, {"curr", 2}, {"post", "c"}}}}, std::nullopt},
      {"failed", {{"_success", false}}, std::nullopt},
      {"well formed", {{"snippets", {{"pre", "before "}, {"curr", "marked"}, {"post", " after"}}}}, "marked"},
  };
  for (const Case& c : cases) {
    engine.replyLater("/GetContextSnippets", c.reply);
    engine.clearReceived();
    auto copied = markup->copy();
    loop.runUntilIdle();
    EXPECT_EQ(copied.value(), c.copied) << c.name;
    // at(0) throws if no request was sent, which also proves that a failed copy is not remembered
    // as the answer.
    const json request = engine.receivedNamed("/GetContextSnippets").at(0);
    EXPECT_EQ(request["maxContextLength"], 50) << c.name;
    EXPECT_EQ(request["pageId"], 1) << c.name;
    EXPECT_EQ(request["id"], 1) << c.name;
    EXPECT_EQ(request["_activeType"], "Underline") << c.name;
  }
  // Held now: not asked for again.
  engine.clearReceived();
  auto again = markup->copy();
  loop.runUntilIdle();
  EXPECT_EQ(again.value(), "marked");
  EXPECT_TRUE(engine.receivedNamed("/GetContextSnippets").empty());
}

TEST_F(AnnotationKindsTest, ALinksActionReadsAsDestinationOrWebAddress) {
  struct Case {
    const char* name;
    json action;  // null: no "A"
    std::optional<Destination> destination;
    std::optional<std::string> uri;
    int type;
  };
  const json place = {{"page", 2}, {"fit", false}, {"x", 10}, {"y", 20.5}, {"zoom", 1.5}};
  // The oversized numbers are chosen to look valid if cut to 32 bits: 4294967296 would become page
  // 0, and 4294967298 would become type 2, a web link. They must read as no destination and as
  // type 0.
  const Case cases[] = {
      {"web address", {{"type", 2}, {"uri", "https://example.com"}}, std::nullopt, "https://example.com", 2},
      {"place", {{"type", 1}, {"dest", place}}, Destination{2, {10, 20.5}, 1.5, false}, std::nullopt, 1},
      {"dest without zoom", {{"type", 1}, {"dest", {{"page", 2}, {"fit", true}, {"x", 0}, {"y", 0}}}}, std::nullopt,
       std::nullopt, 1},
      {"no action", nullptr, std::nullopt, std::nullopt, 0},
      // Damaged actions read as having no destination instead of stopping the store's load.
      {"page no integer", {{"type", 1}, {"dest", {{"page", "2"}, {"fit", false}, {"x", 0}, {"y", 0}, {"zoom", 1}}}},
       std::nullopt, std::nullopt, 1},
      {"fit no boolean", {{"type", 1}, {"dest", {{"page", 2}, {"fit", 0}, {"x", 0}, {"y", 0}, {"zoom", 1}}}},
       std::nullopt, std::nullopt, 1},
      {"action no object", "GoTo", std::nullopt, std::nullopt, 0},
      // Numbers no page index can be, rather than cut down to one.
      {"page beyond range", {{"type", 1}, {"dest", {{"page", 4294967296}, {"fit", false}, {"x", 0}, {"y", 0}, {"zoom", 1}}}},
       std::nullopt, std::nullopt, 1},
      {"page below zero", {{"type", 1}, {"dest", {{"page", -1}, {"fit", false}, {"x", 0}, {"y", 0}, {"zoom", 1}}}},
       std::nullopt, std::nullopt, 1},
      {"type beyond range", {{"type", 4294967298}, {"uri", "https://example.com"}}, std::nullopt, "https://example.com", 0},
  };
  std::int64_t id = 1;
  for (const Case& c : cases) {
    json record{{"id", id++}, {"type", "Link"}, {"rect", {0, 0, 10, 10}}};
    // A null action leaves the key out altogether, so that case tests a missing "A" and not one
    // stored as null.
    if (!c.action.is_null()) record["A"] = c.action;
    engine.addRecord(1, "ANNOTATION", record);
  }
  const auto links = load<AnnotationLink>();
  // All records load together, so one damaged action that stopped the load would show here. The
  // loop below pairs links[i] with cases[i], relying on elements coming back in the order they
  // were added.
  ASSERT_EQ(links.size(), std::size(cases));
  for (std::size_t i = 0; i < links.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_NE(links[i], nullptr) << c.name;
    EXPECT_EQ(links[i]->destination(), c.destination) << c.name;
    EXPECT_EQ(links[i]->uri(), c.uri) << c.name;
    EXPECT_EQ(links[i]->actionType(), c.type) << c.name;
    // The type decides, not the address: the last case has a readable uri but type 0, so it is no
    // web link.
    EXPECT_EQ(links[i]->isWebLink(), c.type == 2) << c.name;
  }
}

TEST_F(AnnotationKindsTest, SettingALinksActionSendsOnlyAChangeAndReplacesTheWholeAction) {
  engine.addRecord(1, "ANNOTATION",
                   {{"id", 1}, {"type", "Link"}, {"rect", {0, 0, 10, 10}}, {"A", {{"type", 2}, {"uri", "https://a.example"}}}});
  const auto link = load<AnnotationLink>().at(0);
  engine.clearReceived();
  const Destination place{1, {5, 6}, 2, false};
  // This is the address the record already has, so no update may follow.
  ui::unawaited(link->setUri("https://a.example"));
  ui::unawaited(link->setDestination(place));
  loop.runUntilIdle();
  // The loop has run since the first setDestination, so the link already holds this place and the
  // repeat sends nothing. Of the four calls, only the second and the fourth send.
  ui::unawaited(link->setDestination(place));
  ui::unawaited(link->setUri("https://b.example"));
  loop.runUntilIdle();
  std::vector<json> sent;
  for (const json& update : engine.receivedNamed("/Update")) sent.push_back(update["props"]["A"]);
  // Each update carries a complete action: the first has no "uri" left and the second no "dest".
  EXPECT_EQ(sent, (std::vector<json>{
                      json::parse(R"({"type": 1, "dest": {"page": 1, "fit": false, "x": 5.0, "y": 6.0, "zoom": 2.0}})"),
                      json::parse(R"({"type": 2, "uri": "https://b.example"})")}));
  EXPECT_TRUE(link->isWebLink());
  // Going back to a web address must also clear the destination held in the link itself, not just
  // the one sent.
  EXPECT_EQ(link->destination(), std::nullopt);
}

}  // namespace
}  // namespace folivra::testing
