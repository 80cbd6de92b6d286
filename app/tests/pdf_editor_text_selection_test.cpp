// The engine's text selection as the editor reads it, and the markups and
// notes it makes of a selection.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "pdf/src/annotation/annotation.h"
#include "pdf/src/text_selection_details.h"
#include "tests/support/element_fixture.h"

namespace folivra::testing {
namespace {

using nlohmann::json;

class EditorTextSelectionTest : public ElementFixture {};

TEST(TextSelectionDetailsTest, DecodesSkippingBadPagesAndGivesItsFirstPageBoxAndTextForm) {
  // The key "x" is no page number and the value "no" is no list, so both entries are skipped and
  // the rest is kept. Page 1 comes first although "3" is listed before it. Its box spans both
  // rectangles: left min(10, 5) = 5, top min(20, 24) = 20, right max(30, 12) = 30, bottom max(25,
  // 40) = 40.
  const auto details = TextSelectionDetails::fromJson(
      {{"text", "ab"},
       {"rects", {{"3", {{5, 5, 6, 6}}}, {"1", {{10, 20, 30, 25}, {5, 24, 12, 40}}}, {"x", {{0, 0, 1, 1}}}, {"2", "no"}}}});
  EXPECT_EQ(details.firstPage(), 1);
  EXPECT_EQ(details.enclosedRect(), ui::Rect::fromLTRB(5, 20, 30, 40));
  EXPECT_EQ(details.toString(),
            "ab\n----\n"
            "#1\n  Rect.fromLTRB(10, 20, 30, 25)\n  Rect.fromLTRB(5, 24, 12, 40)\n"
            "#3\n  Rect.fromLTRB(5, 5, 6, 6)\n");

  // A text of the wrong type, an object without keys and a value that is no object all decode to
  // the empty selection instead of throwing; its first page is -1.
  for (const json& bad : {json{{"text", 3}}, json::object(), json("text")}) {
    const auto empty = TextSelectionDetails::fromJson(bad);
    EXPECT_EQ(empty.text, "") << bad;
    EXPECT_EQ(empty.firstPage(), -1) << bad;
    EXPECT_EQ(empty.enclosedRect(), ui::Rect()) << bad;
  }
}

TEST_F(EditorTextSelectionTest, OnlyAnExplicitFalseMeansTheSelectionIsNotEmpty) {
  // A missing flag or the string "false" counts as empty, so an unclear answer does not pass for a
  // selection.
  const struct {
    json reply;
    bool empty;
  } cases[] = {
      {{{"isEmpty", false}}, false},
      {{{"isEmpty", true}}, true},
      {json::object(), true},
      {{{"isEmpty", "false"}}, true},
  };
  for (const auto& c : cases) {
    engine.replyLater("/Selection.IsEmpty", c.reply);
    auto answer = editor->isTextSelectionEmpty();
    loop.runUntilIdle();
    ASSERT_TRUE(answer.isCompleted()) << c.reply;
    EXPECT_EQ(answer.value(), c.empty) << c.reply;
  }
}

TEST_F(EditorTextSelectionTest, AMarkupGoesOnTheSelectionsFirstPageAndIsSelected) {
  const struct {
    ui::Future<void> (Editor::*make)(TextSelectionDetails);
    std::string type;
  } kinds[] = {
      {&Editor::highlight, AnnotationTypes::highlight()->type},
      {&Editor::underline, AnnotationTypes::underline()->type},
      {&Editor::strikeout, AnnotationTypes::strikeout()->type},
      {&Editor::addNote, AnnotationTypes::note()->type},
  };
  TextSelectionDetails details;
  details.text = "words";
  // Page 2 is listed first on purpose: the markup has to go to the lowest page index, 1, not to
  // the first entry. The keys are indexes, while the insertion sends the id of that page.
  details.rects = {{2, {ui::Rect::fromLTRB(0, 0, 5, 5)}}, {1, {ui::Rect::fromLTRB(10, 10, 50, 20)}}};
  // The note is placed by the engine's current selection.
  engine.replyLater("/Selection.GetDetails",
                    json{{"details", {{"text", "words"}, {"rects", {{"1", {{10, 10, 50, 20}}}}}}}});
  for (const auto& kind : kinds) {
    // Each kind is checked for exactly one insertion, so the record of the previous one must go.
    engine.clearReceived();
    ui::unawaited((editor.get()->*kind.make)(details));
    loop.runUntilIdle();
    const auto inserts = engine.receivedNamed("/Insert");
    ASSERT_EQ(inserts.size(), 1u) << kind.type;
    EXPECT_EQ(inserts[0]["pageId"], page(1).pageId()) << kind.type;
    EXPECT_TRUE(inserts[0]["props"].contains("@selection")) << kind.type;
    ASSERT_NE(editor->selectedElement(), nullptr) << kind.type;
    EXPECT_EQ(editor->selectedElement()->type()->type, kind.type);
  }

  // No page of that index, and no rectangles at all: nothing is made.
  TextSelectionDetails beyond;
  // The index lies outside the document, and the request must end quietly instead of reaching for
  // a page that is not there.
  beyond.rects = {{7, {ui::Rect::fromLTRB(0, 0, 5, 5)}}};
  for (const TextSelectionDetails& none : {beyond, TextSelectionDetails::empty()}) {
    engine.clearReceived();
    ui::unawaited(editor->highlight(none));
    loop.runUntilIdle();
    EXPECT_TRUE(engine.receivedNamed("/Insert").empty());
  }
}

}  // namespace
}  // namespace folivra::testing
