/*
 * These tests check functions that take a TextEditingValue and return a new one, without widgets
 * or a platform. Offsets count UTF-16 units, so one visible character may span several of them.
 * Most of the tests run a table of cases through one loop and compare text and selection with the
 * expected result. The first group covers deltas, descriptions and validity, the second the moves,
 * deletions and insertions built on the same value.
 */
#include <gtest/gtest.h>

#include "ui/services/text_editing.h"
#include "ui/services/text_editing_operations.h"

namespace ui {
namespace {

// The composing range stays unset. A base greater than the extent makes a selection that runs
// backwards.
TextEditingValue valueOf(std::u16string text, int base, int extent) {
  return {std::move(text), {base, extent}, {}};
}

TEST(TextEditingValue, ApplyingEachDeltaKind) {
  // The caret starts at 1, so the two checks after the loop, which expect 4 and 0-4, show that the
  // new selection comes from the delta and not from the old value.
  const TextEditingValue old = valueOf(u"abcd", 1, 1);
  struct Case {
    TextEditingDelta delta;
    std::u16string text;
  } cases[] = {
      {TextEditingDeltaInsertion{u"abcd", u"XY", 2, TextSelection::collapsed(4), {}}, u"abXYcd"},
      {TextEditingDeltaDeletion{u"abcd", {1, 3}, TextSelection::collapsed(1), {}}, u"ad"},
      {TextEditingDeltaReplacement{u"abcd", u"Z", {1, 3}, TextSelection::collapsed(2), {}}, u"aZd"},
      {TextEditingDeltaNonTextUpdate{u"abcd", {0, 4}, {}}, u"abcd"},
      // Offsets beyond the text are clamped, never trusted.
      {TextEditingDeltaInsertion{u"abcd", u"!", 99, TextSelection::collapsed(99), {}}, u"abcd!"},
      {TextEditingDeltaDeletion{u"abcd", {3, 50}, TextSelection::collapsed(3), {-5, 70}}, u"abc"},
  };
  for (const Case& c : cases) {
    TextEditingValue next = applyDelta(old, c.delta);
    EXPECT_EQ(next.text, c.text);
    EXPECT_TRUE(next.selection.isValid());
    // The insertion at 99 yields five units, so its caret must come back as 5 at most. The last
    // case does the same for a composing range of -5 to 70 over three units.
    EXPECT_LE(next.selection.end(), int(next.text.size()));
    EXPECT_LE(next.composing.end, int(next.text.size()));
  }
  EXPECT_EQ(applyDelta(old, cases[0].delta).selection, TextSelection::collapsed(4));
  EXPECT_EQ(applyDelta(old, cases[3].delta).selection, (TextSelection{0, 4}));
}

TEST(TextEditingValue, DescriptionLeavesTheTextOut) {
  TextEditingValue secret{u"hunter2", {2, 4}, {1, 3}};
  std::string text = describe(secret);
  // Only the length and the offsets may appear, so a description never carries what the user
  // typed.
  EXPECT_EQ(text, "TextEditingValue(length 7, selection 2-4, composing 1-3)");
  EXPECT_EQ(describe(TextEditingValue{}), "TextEditingValue(length 0, selection none, composing none)");
}

TEST(TextEditingValue, SelectedTextAndValidity) {
  // The selection runs backwards from 4 to 1, yet the text comes out in reading order, units 1 to
  // 4.
  EXPECT_EQ(valueOf(u"hello", 4, 1).selectedText(), u"ell");
  // An end of 9 in a text of five units gives nothing at all, not the part that would fit.
  EXPECT_EQ(valueOf(u"hello", 1, 9).selectedText(), u"");
  // An empty range does not count as composing. An end equal to the length, 2, is still valid, and
  // one unit more is not.
  EXPECT_FALSE((TextEditingValue{u"ab", TextSelection::collapsed(0), {1, 1}}).isComposingRangeValid());
  EXPECT_TRUE((TextEditingValue{u"ab", TextSelection::collapsed(0), {0, 2}}).isComposingRangeValid());
  EXPECT_FALSE((TextEditingValue{u"ab", TextSelection::collapsed(0), {0, 3}}).isComposingRangeValid());
}

// Text with a surrogate pair (U+1F600) and an accent on "e" (e + U+0301).
const std::u16string kMixed = u"a\U0001F600e\u0301 b";

// In kMixed "a" is unit 0, the pair is 1-2, "e" with its accent is 3-4, the blank is 5 and "b" is
// 6. The caret may therefore rest at 0, 1, 3, 5, 6 and 7, but not at 2 or 4.
TEST(TextEditingOperations, CharacterMovesKeepClustersWhole) {
  struct Case {
    int base, extent;
    bool forward, extend;
    TextSelection expected;
  } cases[] = {
      {1, 1, true, false, TextSelection::collapsed(3)},  // over the pair
      {3, 3, true, false, TextSelection::collapsed(5)},  // over e + accent
      {5, 5, false, false, TextSelection::collapsed(3)},
      {3, 3, false, true, {3, 1}},                        // extending keeps the base
      {1, 5, false, false, TextSelection::collapsed(1)},  // a range collapses to its start
      {1, 5, true, false, TextSelection::collapsed(5)},
      {0, 0, false, false, TextSelection::collapsed(0)},  // nothing before the start
      {7, 7, true, false, TextSelection::collapsed(7)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moveSelectionByCharacter(valueOf(kMixed, c.base, c.extent), c.forward, c.extend).selection,
              c.expected)
        << c.base << "-" << c.extent << " forward " << c.forward;
  }
}

TEST(TextEditingOperations, DeletingCharactersWordsAndLines) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and so convert to a plain function pointer, which lets one table
    // hold operations with different parameters.
    TextEditingValue (*op)(const TextEditingValue&);
    TextEditingValue before;
    std::u16string text;
    int caret;
  } cases[] = {
      {"backspace after the pair", [](const TextEditingValue& v) { return deleteByCharacter(v, false); },
       valueOf(kMixed, 3, 3), u"ae\u0301 b", 1},
      {"delete before the accent cluster",
       [](const TextEditingValue& v) { return deleteByCharacter(v, true); }, valueOf(kMixed, 3, 3),
       u"a\U0001F600 b", 3},
      {"backspace at 0", [](const TextEditingValue& v) { return deleteByCharacter(v, false); },
       valueOf(u"ab", 0, 0), u"ab", 0},
      {"a range goes whatever the unit", [](const TextEditingValue& v) { return deleteByWord(v, false); },
       valueOf(u"one two", 5, 1), u"owo", 1},
      {"word back skips spaces", [](const TextEditingValue& v) { return deleteByWord(v, false); },
       valueOf(u"one two  ", 9, 9), u"one ", 4},
      {"word forward", [](const TextEditingValue& v) { return deleteByWord(v, true); },
       valueOf(u"one two", 3, 3), u"one", 3},
      {"line back", [](const TextEditingValue& v) { return deleteToLineEdge(v, false); },
       valueOf(u"ab\ncd ef", 6, 6), u"ab\nef", 3},
      {"line back just after a line feed",
       [](const TextEditingValue& v) { return deleteToLineEdge(v, false); }, valueOf(u"ab\ncd", 3, 3),
       u"ab\ncd", 3},
      {"line forward", [](const TextEditingValue& v) { return deleteToLineEdge(v, true); },
       valueOf(u"ab\ncd", 1, 1), u"a\ncd", 1},
      {"invalid selection", [](const TextEditingValue& v) { return deleteByCharacter(v, false); },
       valueOf(u"ab", -1, -1), u"ab", -1},
  };
  for (const Case& c : cases) {
    TextEditingValue after = c.op(c.before);
    EXPECT_EQ(after.text, c.text) << c.name;
    // After a deletion the caret sits where the removed range began: for "word back" the two
    // blanks and "two" go, units 4 to 9, and the caret is at 4. The -1 of the last case shows that
    // a value without a valid selection comes back unchanged.
    EXPECT_EQ(after.selection.extentOffset, c.caret) << c.name;
  }
}

TEST(TextEditingOperations, WordLineAndDocumentMoves) {
  // The caret is inside "three", which covers units 8 to 13 after the line feed at 7. The second
  // line therefore runs from 8 to the end of the text at 18.
  const TextEditingValue v = valueOf(u"one two\nthree four", 9, 9);
  EXPECT_EQ(moveSelectionByWord(v, true, false).selection, TextSelection::collapsed(13));
  EXPECT_EQ(moveSelectionByWord(v, false, false).selection, TextSelection::collapsed(8));
  // The caret is already at the start of "two", so the move passes the blank and goes on to the
  // start of "one".
  EXPECT_EQ(moveSelectionByWord(valueOf(u"one two", 4, 4), false, false).selection,
            TextSelection::collapsed(0));
  // Extending keeps the base at 9 and moves only the extent, here back to the start of the line.
  EXPECT_EQ(moveSelectionToLineEdge(v, false, true).selection, (TextSelection{9, 8}));
  EXPECT_EQ(moveSelectionToLineEdge(v, true, false).selection, TextSelection::collapsed(18));
  EXPECT_EQ(moveSelectionToDocumentEdge(v, false, true).selection, (TextSelection{9, 0}));
  EXPECT_EQ(selectAllText(v).selection, (TextSelection{0, 18}));
  // A line lookup from the layout replaces the hard lines.
  LineRangeAt wrapped = [](int, TextAffinity) { return TextRange{4, 7}; };
  // Without the lookup the only line would be 0-7 and the caret would go to 0. The callback
  // reports 4-7 as the wrapped line, so it goes to 4.
  EXPECT_EQ(moveSelectionToLineEdge(valueOf(u"one two", 5, 5), false, false, wrapped).selection,
            TextSelection::collapsed(4));
}

TEST(TextEditingOperations, TypingReplacesTheSelectionAndDropsComposing) {
  TextEditingValue v{u"hello", {1, 4}, {0, 5}};
  TextEditingValue typed = insertText(v, u"\U0001F600");
  EXPECT_EQ(typed.text, u"h\U0001F600o");
  // The "h" is one unit and the pair two, so the caret ends at 3.
  EXPECT_EQ(typed.selection, TextSelection::collapsed(3));
  EXPECT_FALSE(typed.composing.isValid());
  // insertText left v as it was, so its selection 1-4 is still there to delete.
  EXPECT_EQ(deleteSelection(v).text, u"ho");
}

}  // namespace
}  // namespace ui
