/*
 * Checks the arithmetic that turns text offsets into boxes, carets and boundaries, and points back
 * into offsets. The fake service fills the backend's mirror, and the tests then ask the backend
 * directly or through a painter that reads both the backend and an editing value by callback.
 * Mirror and editing value are separate states, so a painter can be asked about text the mirror
 * does not hold yet. Expected numbers follow from the fake font's fixed advances, with coordinates
 * counted from the block's corner.
 */
#include <gtest/gtest.h>

#include "pdf/src/para/para_text_painter.h"
#include "tests/support/para_fixture.h"

namespace folivra {
namespace {

using ui::TextAffinity;

// Helvetica 12 of the fake service: advances of 6, lines 12 high with a
// leading of 3 and an ascent of 9.6. The block is 60 wide at (100, 200), so
// "Hello world\nab" lies as "Hello " [0, 6), "world\n" [6, 12), "ab" [12, 14).
class ParaGeometryTest : public testing::ParaFixture {
 protected:
  static constexpr std::u16string_view kText = u"Hello world\nab";

  void SetUp() override { load(std::u16string(kText)); }

  // A painter whose editing text is `text`, over the backend's mirror.
  ParaTextPainter painterFor(std::u16string text) {
    // The painter reads this member through its callback, so a later call also changes what an
    // earlier painter sees. The callbacks capture the fixture, which must outlive the painter.
    value = ui::TextEditingValue::fromText(std::move(text));
    return ParaTextPainter([this]() -> const ParaBackend& { return *backend; },
                           [this]() -> const ui::TextEditingValue& { return value; });
  }

  std::vector<ui::Rect> boxes(int start, int end) const {
    std::vector<ui::Rect> rects;
    for (const TextBox& box : backend->getBoxesForRange(start, end)) rects.push_back(box.rect);
    return rects;
  }

  ui::TextEditingValue value;
};

ui::Rect ltrb(double l, double t, double r, double b) { return ui::Rect::fromLTRB(l, t, r, b); }

// A range yields one box per line it touches. For 2..14 the first box starts at 2 * 6 = 12, the
// second is 30 wide because the line feed adds no width, and the third starts at y 30, two steps
// of 12 + 3. The end is exclusive, so 1..6 leaves no empty box on the second line. Offsets outside
// the text are cut to it, and nothing remains for 14..15.
TEST_F(ParaGeometryTest, BoxesOfRanges) {
  struct Case {
    const char* what;
    int start;
    int end;
    std::vector<ui::Rect> boxes;
  } cases[] = {
      {"inside one line", 1, 3, {ltrb(6, 0, 18, 12)}},
      {"over three lines", 2, 14, {ltrb(12, 0, 36, 12), ltrb(0, 15, 30, 27), ltrb(0, 30, 12, 42)}},
      {"ending at a line start", 1, 6, {ltrb(6, 0, 36, 12)}},
      {"negative start", -3, 1, {ltrb(0, 0, 6, 12)}},
      {"the last character", 13, 14, {ltrb(6, 30, 12, 42)}},
      {"starting at the end", 14, 15, {}},
      {"beyond the end", 20, 30, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(boxes(c.start, c.end), c.boxes) << c.what;
  EXPECT_EQ(backend->getBoxesForRange(1, 3).at(0).direction, ui::TextDirection::ltr);
}

// The middle of a character decides the side: character 1 covers x 6 to 12, so x 7 gives offset 1
// and x 10 gives offset 2, upstream. The leading belongs to the line above it. Right of "world\n"
// the answer is 11, before the line feed, because 12 would already be on the next line.
TEST_F(ParaGeometryTest, PositionsUnderPoints) {
  struct Case {
    const char* what;
    ui::Offset point;
    TextPosition position;
  } cases[] = {
      {"left half of a character", {7, 5}, {1, TextAffinity::downstream}},
      {"right half of a character", {10, 5}, {2, TextAffinity::upstream}},
      {"in the leading below a line", {7, 13}, {1, TextAffinity::downstream}},
      {"right of a line ending in a line feed", {50, 20}, {11, TextAffinity::upstream}},
      {"right of the last line", {50, 35}, {14, TextAffinity::upstream}},
      {"below every line", {5, 100}, {14, TextAffinity::downstream}},
      {"above every line", {5, -5}, {0, TextAffinity::downstream}},
  };
  for (const Case& c : cases) EXPECT_EQ(backend->getPositionForOffset(c.point), c.position) << c.what;
}

// A space or a line feed is a word of its own, as at offsets 5 and 11. The line range keeps the
// trailing space of a soft break (0..6) but leaves out the line feed (6..11, not 6..12). The end
// of the text lies in no line and answers -1..-1.
TEST_F(ParaGeometryTest, WordAndLineBoundaries) {
  struct Case {
    int offset;
    ui::TextRange word;
    ui::TextRange line;
  } cases[] = {
      {0, {0, 5}, {0, 6}},
      {3, {0, 5}, {0, 6}},
      {5, {5, 6}, {0, 6}},
      {7, {6, 11}, {6, 11}},
      {11, {11, 12}, {6, 11}},
      {14, {14, 14}, {-1, -1}},
  };
  for (const Case& c : cases) {
    TextPosition position{c.offset};
    EXPECT_EQ(backend->getWordBoundary(position), c.word) << c.offset;
    EXPECT_EQ(backend->getLineBoundary(position), c.line) << c.offset;
  }
}

// Offset 6 has two places, the end of the first line at x 36 and the start of the second at y 15,
// and the affinity chooses between them. In the last case offset 15 is cut to the mirror's 14.
TEST_F(ParaGeometryTest, CaretMetrics) {
  struct Case {
    const char* what;
    std::u16string text;
    TextPosition position;
    ui::Offset caret;
    std::optional<double> height;
  } cases[] = {
      {"inside a line", std::u16string(kText), {3}, {18, 0}, 12},
      {"upstream at a soft break", std::u16string(kText), {6, TextAffinity::upstream}, {36, 0}, 12},
      {"downstream at a soft break", std::u16string(kText), {6}, {0, 15}, 12},
      {"end of the text", std::u16string(kText), {14}, {12, 30}, 12},
      // The mirror lags behind a local insertion: offsets stay inside it.
      {"editing text ahead of the mirror", std::u16string(kText) + u"c", {15}, {12, 30}, 12},
  };
  for (const Case& c : cases) {
    ParaTextPainter painter = painterFor(c.text);
    EXPECT_EQ(painter.getOffsetForCaret(c.position, {}), c.caret) << c.what;
    EXPECT_EQ(painter.getFullHeightForCaret(c.position, {}), c.height) << c.what;
  }
}

class ParaCaretEdgeTest : public testing::ParaFixture {
 protected:
  ParaTextPainter painter() {
    // Copies the mirror's text, so a test must load its block before it asks for a painter;
    // otherwise the two texts differ.
    value = ui::TextEditingValue::fromText(backend->text());
    return ParaTextPainter([this]() -> const ParaBackend& { return *backend; },
                           [this]() -> const ui::TextEditingValue& { return value; });
  }
  ui::TextEditingValue value;
};

// No character follows the line feed, so there is no box to measure. The caret goes to x 0 at the
// bottom of the first line's box, y 12, and keeps that line's height.
TEST_F(ParaCaretEdgeTest, AfterALineFeedAtTheEndTheCaretStartsTheNextLine) {
  load(u"ab\n");
  ParaTextPainter after = painter();
  EXPECT_EQ(after.getOffsetForCaret({3}, {}), (ui::Offset{0, 12}));
  EXPECT_EQ(after.getFullHeightForCaret({3}, {}), 12);
}

// The emoji takes two code units, so the text has offsets 0 to 3 and the pair spans 1..3. A step
// of one unit back from 3 would end between its halves; the caret must still come out at x 18.
TEST_F(ParaCaretEdgeTest, TheBoxSearchWidensOverASurrogatePair) {
  load(u"a\U0001F600");
  ParaTextPainter emoji = painter();
  struct Case {
    const char* what;
    TextPosition position;
    ui::Offset caret;
  } cases[] = {
      {"before the pair", {1}, {6, 0}},
      {"after the pair, upstream", {3, TextAffinity::upstream}, {18, 0}},
      {"after the pair, downstream finds nothing and falls back", {3}, {18, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(emoji.getOffsetForCaret(c.position, {}), c.caret) << c.what;

  // Steps jump the pair whole: 1 goes to 3, and 3 goes back to 1. Offset 4 is beyond the text and
  // has no neighbour on either side.
  struct Step {
    int offset;
    std::optional<int> after;
    std::optional<int> before;
  } steps[] = {{0, 1, std::nullopt}, {1, 3, 0}, {3, std::nullopt, 1}, {4, std::nullopt, std::nullopt}};
  for (const Step& s : steps) {
    EXPECT_EQ(emoji.getOffsetAfter(s.offset), s.after) << s.offset;
    EXPECT_EQ(emoji.getOffsetBefore(s.offset), s.before) << s.offset;
  }
}

TEST_F(ParaCaretEdgeTest, ZoomScalesFromTheBlocksCorner) {
  std::int64_t big = service.addStyle({"Helvetica", 20, 4278190080});
  service.addBlock(kBlock, kBlockRect, u"abc", big);
  backend->init();
  loop.runUntilIdle();
  // Set after the load, so the zoom has to be applied when a question is answered, not when the
  // mirror is filled.
  host.setZoom(2);
  // Advances of 10: "b" lies at page x 110.
  ASSERT_EQ(backend->getBoxesForRange(1, 2).size(), 1u);
  EXPECT_EQ(backend->getBoxesForRange(1, 2)[0].rect, ltrb(20, 0, 40, 40));
  // The point is divided by the zoom first: x 25 becomes 12.5, in the left half of "b", which
  // covers 10 to 20.
  EXPECT_EQ(backend->getPositionForOffset({25, 10}), (TextPosition{1, TextAffinity::downstream}));
  EXPECT_EQ(backend->getPreferredLineHeight(ui::TextSelection::collapsed(1)), 40);
  EXPECT_EQ(backend->alphabeticBaseline(), 32);
  EXPECT_EQ(backend->ideographicBaseline(), 32);
  ParaTextPainter zoomed = painter();
  EXPECT_EQ(zoomed.size(), (ui::Size{120, 50}));
  EXPECT_EQ(zoomed.computeDistanceToActualBaseline(ui::TextBaseline::alphabetic), 32);
  EXPECT_EQ(zoomed.preferredLineHeight(), 40);  // the caret at the end reads the first line
}

// Nothing is loaded here. Boxes and lines come back empty and metrics as 0, while the caret height
// is absent rather than 0, so callers must handle both forms.
TEST_F(ParaCaretEdgeTest, AnEmptyMirrorAnswersNothing) {
  ParaTextPainter empty = painter();
  EXPECT_TRUE(backend->getBoxesForRange(0, 1).empty());
  EXPECT_EQ(backend->getLineBoundary({0}), ui::TextRange::empty());
  EXPECT_EQ(backend->getPreferredLineHeight(ui::TextSelection::collapsed(0)), 0);
  EXPECT_EQ(backend->alphabeticBaseline(), 0);
  EXPECT_EQ(empty.getOffsetForCaret({0}, {}), (ui::Offset{0, 0}));
  EXPECT_EQ(empty.getFullHeightForCaret({0}, {}), std::nullopt);
}

}  // namespace
}  // namespace folivra
