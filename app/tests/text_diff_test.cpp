/*
 * Checks that a diff of two texts, guided by their carets, describes an edit that really turns the
 * old text into the new one. One group of tests reads the result as a typed editing delta, the
 * other replays the raw offsets with apply() and compares the outcome. Emoji cases make sure that
 * no offset splits a surrogate pair. A last test covers the matrix that maps one rectangle onto
 * another, which shares nothing with the diff but the test binary.
 */
#include "base/src/text_diff.h"

#include <gtest/gtest.h>

#include "base/src/matrix.h"
#include "base/src/text_editing_delta.h"

namespace folivra {
namespace {

using ui::TextEditingValue;
using ui::TextSelection;

// The third member, the composing range, is left at its default, which the delta test expects to
// come back as not valid.
TextEditingValue value(std::u16string text, int base, int extent) { return {std::move(text), {base, extent}, {}}; }

// Applies a diff to the old text, as the editors do.
std::u16string apply(const TextDiffResult& r, const std::u16string& oldText, const std::u16string& newText) {
  // Deletion offsets count in the old text and insertion offsets in the new one. Without a
  // deletion the insertion start serves for both, because the texts agree up to there: "abcd" with
  // insertion 2 (3) from "abXYZcd" gives "ab" + "XYZ" + "cd".
  int at = r.deletionStart ? *r.deletionStart : r.insertionStart.value_or(0);
  std::u16string result = oldText.substr(0, at);
  if (r.insertionStart) result += newText.substr(*r.insertionStart, *r.insertionLength);
  result += oldText.substr(at + (r.deletionStart ? *r.deletionLength : 0));
  return result;
}

TEST(ComputeTextEditingDelta, FindsTheEditAtTheCaret) {
  struct Case { TextEditingValue oldValue, newValue; std::string verbose; };
  // The expected string names the kind of edit, its place and text, then the new selection. "REL
  // [1, 3)/X 2-2" replaces units 1 and 2 with X and leaves the caret at 2. NON stands for equal
  // texts where just the selection moved.
  const Case cases[] = {
      {value(u"abc", 3, 3), value(u"abcd", 4, 4), "INS 3/d 4-4"},
      {value(u"abc", 3, 3), value(u"ab", 2, 2), "DEL [2, 3) 2-2"},
      {value(u"abcd", 1, 1), value(u"acd", 1, 1), "DEL [1, 2) 1-1"},
      {value(u"abcd", 1, 3), value(u"aXd", 2, 2), "REL [1, 3)/X 2-2"},
      {value(u"abc", 0, 0), value(u"abc", 1, 2), "NON 1-2"},
      {value(u"ab", 0, 0), value(u"xyzab", 0, 0), "INS 0/xyz 0-0"},
      {value(u"", 0, 0), value(u"日本", 2, 2), "INS 0/日本 2-2"},
      {value(u"a😀b", 3, 3), value(u"ab", 1, 1), "DEL [1, 3) 1-1"},
  };
  for (const auto& c : cases) {
    auto delta = computeTextEditingDelta(c.oldValue, c.newValue);
    EXPECT_EQ(toStringVerbose(delta), c.verbose) << c.verbose;
    // The delta is a variant, and the visitor compiles only because the alternatives share these
    // three fields.
    std::visit([&](const auto& d) {
      EXPECT_EQ(d.oldText, c.oldValue.text);
      EXPECT_EQ(d.selection, c.newValue.selection);
      EXPECT_FALSE(d.composing.isValid());
    }, delta);
  }
}

TEST(DiffText, EveryResultTurnsTheOldTextIntoTheNewOne) {
  struct Case { std::u16string oldText; int oldCaret; std::u16string newText; int newCaret; };
  // Where a repeated character would allow several answers, or the caret does not fit the edit,
  // the exact offsets do not matter here. What counts is that replaying them yields the new text.
  const Case cases[] = {
      {u"abc", 3, u"abcd", 4},
      {u"abcd", 1, u"acd", 1},
      {u"ab", 0, u"xyzab", 0},
      // An input method that leaves the caret inside the text it inserted.
      {u"abcd", 2, u"abXYZcd", 3},
      {u"hello world", 11, u"hello brave new world", 8},
      // Overwriting a character keeps the length.
      {u"abc", 2, u"abX", 2},
      {u"ab", 2, u"xab", 0},
      {u"a", 0, u"b", 0},
      // Carets out of range are clamped.
      {u"abc", 9, u"abcd", 99},
      {u"abc", -4, u"xabc", -1},
      {u"abc", 3, u"", 0},
      {u"", 0, u"", 0},
  };
  for (const auto& c : cases) {
    auto r = diffText(c.oldText, c.oldCaret, c.newText, c.newCaret);
    // An absent length counts as 0. A negative one could come from a prefix and a suffix that
    // overlap.
    EXPECT_GE(r.deletionLength.value_or(0), 0) << toString(r);
    EXPECT_GE(r.insertionLength.value_or(0), 0) << toString(r);
    EXPECT_EQ(apply(r, c.oldText, c.newText), c.newText) << toString(r);
  }
}

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whether `offset` falls between the two halves of a surrogate pair.
bool cutsAPair(const std::u16string& text, int offset) {
  // True for a high half (0xD800 to 0xDBFF) right before a low half. "a😀b" has four units, so
  // offset 2 cuts the pair while 1 and 3 do not. Both ends of the text are excluded, which also
  // keeps the indexing in range.
  return offset > 0 && offset < int(text.size()) && isSurrogate(text[offset - 1]) && text[offset - 1] < 0xDC00 &&
         text[offset] >= 0xDC00 && text[offset] <= 0xDFFF;
}

// Emoji of one block share their first UTF-16 unit: an edit next to one
// still deletes and inserts whole characters.
TEST(DiffText, EditsNeverCutACharacterInTwo) {
  struct Case { std::u16string oldText; int oldCaret; std::u16string newText; int newCaret; std::string verbose; };
  // In "a😀b" to "a😁b" just unit 2 differs, yet the expected edit replaces [1, 3), the whole pair.
  // A plain comparison of units would leave half a character on either side.
  const Case cases[] = {
      {u"😀", 0, u"😁😀", 2, "INS 0/😁 2-2"},
      {u"x😀y", 1, u"x😁😀y", 3, "INS 1/😁 3-3"},
      {u"😀", 2, u"😀😁", 4, "INS 2/😁 4-4"},
      {u"😀😁", 4, u"😁", 2, "DEL [0, 2) 2-2"},
      {u"a😀b", 3, u"a😁b", 3, "REL [1, 3)/😁 3-3"},
      // A caret between the halves of a pair is taken to stand before it.
      {u"😀", 1, u"😁😀", 1, "INS 0/😁 1-1"},
  };
  for (const auto& c : cases) {
    auto r = diffText(c.oldText, c.oldCaret, c.newText, c.newCaret);
    EXPECT_EQ(apply(r, c.oldText, c.newText), c.newText) << c.verbose;
    if (r.deletionStart) {
      // Both ends of the range are checked, the deletion against the old text and the insertion
      // below against the new one, matching what their offsets count in.
      EXPECT_FALSE(cutsAPair(c.oldText, *r.deletionStart) || cutsAPair(c.oldText, *r.deletionStart + *r.deletionLength))
          << c.verbose << ": " << toString(r);
    }
    if (r.insertionStart) {
      EXPECT_FALSE(cutsAPair(c.newText, *r.insertionStart) ||
                   cutsAPair(c.newText, *r.insertionStart + *r.insertionLength))
          << c.verbose << ": " << toString(r);
    }
    auto delta = computeTextEditingDelta(value(c.oldText, c.oldCaret, c.oldCaret), value(c.newText, c.newCaret, c.newCaret));
    EXPECT_EQ(toStringVerbose(delta), c.verbose);
  }
}

// With the new caret at 3, "YZcd" follows it while "cd" follows the old caret, so the caret cannot
// locate the edit. The common prefix "ab" and suffix "cd" leave XYZ, at 2 with length 3.
TEST(DiffText, CaretInsideInsertedTextFallsBackToPrefixAndSuffix) {
  EXPECT_EQ(toString(diffText(u"abcd", 2, u"abXYZcd", 3)), "delete:  null (null), insert: 2 (3)");
  EXPECT_EQ(toString(diffText(u"abc", 2, u"abX", 2)), "delete:  2 (1), insert: 2 (1)");
}

TEST(Matrix, MapsOneRectangleOntoAnother) {
  Matrix m;
  EXPECT_EQ(toString(m), "[1,0,0,1,0,0]");
  // The target comes first and the source second. Here 10 by 20 maps onto 20 by 40, a scale of 2
  // plus a shift of (10, 20), so (10, 20) lands on (30, 60).
  m.matchRects(ui::Rect{10, 20, 30, 60}, ui::Rect{0, 0, 10, 20});
  EXPECT_EQ(m.transform({10, 20}), (ui::Offset{30, 60}));
  EXPECT_EQ(m.transformRect({0, 0, 10, 20}), (ui::Rect{10, 20, 30, 60}));

  // The source is 0.0005 wide, and dividing by that would give a meaningless scale. The scale
  // stays 1 and the shift is 5 - 2 = 3.
  m.matchRects(ui::Rect{5, 0, 5, 10}, ui::Rect{2, 0, 2.0005, 10});  // no width: translate only
  EXPECT_EQ(m.a, 1);
  EXPECT_EQ(m.tx, 3);

  Matrix flip{-1, 0, 0, 1, 0, 0};
  // Mirroring turns the edges 1 and 3 into -1 and -3, and the result is put back in order so that
  // left stays below right.
  EXPECT_EQ(flip.transformRect({1, 2, 3, 4}), (ui::Rect{-3, 2, -1, 4}));
  EXPECT_EQ(Matrix{}.transformRect({3, 4, 1, 2}), (ui::Rect{1, 2, 3, 4}));
  // A NaN edge must show in the result instead of being lost in the ordering of edges, but it
  // stays on its own axis.
  EXPECT_TRUE(std::isnan(Matrix{}.transformRect({NAN, 0, 1, 1}).left));
  EXPECT_FALSE(std::isnan(Matrix{}.transformRect({NAN, 0, 1, 1}).top));
}

}  // namespace
}  // namespace folivra
