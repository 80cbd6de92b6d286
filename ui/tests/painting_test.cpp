/*
 * Tests for the drawing layer beneath the widgets: colours, matrices, dashed paths, the canvas,
 * SVG pictures and text layout. The drawing tests record on a Canvas, turn the result of
 * endRecording into an image with toImage and read single pixels back. The text tests lay a
 * TextPainter out before they ask for its lines, carets and boxes, because these come from the
 * layout. Text goes in as UTF-8, but offsets into it count UTF-16 units. Sizes that depend on the
 * font are mostly checked against loose bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <utility>
#include <vector>

#include "ui/foundation/utf.h"
#include "ui/painting/canvas.h"
#include "ui/painting/svg_picture.h"
#include "ui/painting/text_painter.h"

namespace ui {
namespace {

TEST(Color, ChannelsOpacityAndLerp) {
  Color c = Color::fromARGB(0x80, 0x10, 0x20, 0x30);
  // Packed with alpha in the top byte, then red, green and blue.
  EXPECT_EQ(c.value, 0x80102030u);
  EXPECT_EQ(c.withOpacity(1).alpha(), 255);
  // 0.5 * 255 is 127.5, which rounds up to 128. The lerp below reaches 0x80 in each colour channel
  // the same way.
  EXPECT_EQ(Colors::white.withOpacity(0.5).alpha(), 128);
  EXPECT_EQ(Color::lerp(Colors::black, Colors::white, 0.5), Color(0xFF808080));
  // An opacity that is not a number counts as 0. Clamping alone would let it through, since
  // comparisons with NaN are false, and converting it to an integer is undefined.
  EXPECT_EQ(Color::fromRGBO(1, 2, 3, std::nan("")).alpha(), 0);
}

TEST(Geometry, MatrixInverseMapsBack) {
  // The right factor acts first: (1, 1) is scaled to (2, 3) and then moved to (12, 23). The other
  // order would give (22, 63).
  Matrix4 m = Matrix4::translation(10, 20) * Matrix4::scaling(2, 3);
  Offset p = m.transformPoint({1, 1});
  EXPECT_EQ(p, (Offset{12, 23}));
  Offset back = m.inverted().transformPoint(p);
  // A small tolerance, because the inverse of a scale by 3 cannot be held exactly in a double.
  EXPECT_NEAR(back.dx, 1, 1e-12);
  EXPECT_NEAR(back.dy, 1, 1e-12);
}

TEST(DashPath, AlternatesDrawnAndSkippedFromEachContourStart) {
  Path line;
  line.moveTo(0, 0);
  line.lineTo(20, 0);
  Path dashed = dashPath(line, {4, 4});
  // Dashes at 0-4, 8-12, 16-20: the gaps are not covered.
  Image image;
  Canvas canvas;
  // A stroke 2 wide around y = 0 would lose its upper half outside the image. Moved to y = 2 it
  // covers rows 1 and 2, and the checks read row 2.
  canvas.translate(0, 2);
  canvas.drawPath(dashed, Paint{.color = Colors::black, .style = PaintingStyle::stroke, .strokeWidth = 2});
  image = canvas.endRecording()->toImage(20, 4);
  EXPECT_EQ(image.pixelAt(2, 2).alpha(), 255);
  EXPECT_EQ(image.pixelAt(6, 2).alpha(), 0);
  EXPECT_EQ(image.pixelAt(10, 2).alpha(), 255);
  EXPECT_EQ(image.pixelAt(18, 2).alpha(), 255);
  // A pattern without length leaves the path as it was.
  EXPECT_EQ(dashPath(line, {0, 0}).getBounds(), line.getBounds());
}

TEST(Canvas, ClipOutAndGroupOpacity) {
  Canvas canvas;
  canvas.save();
  // The difference operation keeps what lies outside the rectangle, so the square drawn next shows
  // from x = 5 on: pixel 2 stays empty and pixel 7 is filled.
  canvas.clipRect(Rect::fromLTWH(0, 0, 5, 10), ClipOp::difference);
  canvas.drawRect(Rect::fromLTWH(0, 0, 10, 10), Paint{.color = Colors::black});
  canvas.restore();
  canvas.saveLayer(Rect::fromLTWH(0, 10, 10, 10), 0.5);
  // Two overlapping shapes in one group: the overlap is not darker.
  canvas.drawRect(Rect::fromLTWH(0, 10, 10, 10), Paint{.color = Colors::black});
  // Both shapes are opaque inside the layer, which is then blended once at 0.5, giving about 128.
  // Fading each shape by itself would give 0.75, about 191.
  canvas.drawRect(Rect::fromLTWH(0, 10, 10, 10), Paint{.color = Colors::black});
  canvas.restore();
  Image image = canvas.endRecording()->toImage(10, 20);
  EXPECT_EQ(image.pixelAt(2, 5).alpha(), 0);
  EXPECT_EQ(image.pixelAt(7, 5).alpha(), 255);
  EXPECT_NEAR(image.pixelAt(5, 15).alpha(), 128, 2);
}

TEST(Canvas, LayerReplaysItsCurrentPicture) {
  auto layer = std::make_shared<PictureLayer>();
  Canvas parent;
  // The layer has no picture yet. The parent's recording refers to the layer instead of copying
  // its content, so each later setPicture shows up in the same parent picture without recording it
  // again.
  parent.drawLayer(layer);
  auto picture = parent.endRecording();
  auto paintLayer = [&](Color color) {
    Canvas child;
    child.drawRect(Rect::fromLTWH(0, 0, 4, 4), Paint{.color = color});
    layer->setPicture(child.endRecording());
  };
  paintLayer(Colors::black);
  EXPECT_EQ(picture->toImage(4, 4).pixelAt(1, 1), Colors::black);
  paintLayer(Colors::white);
  EXPECT_EQ(picture->toImage(4, 4).pixelAt(1, 1), Colors::white);
}

TEST(Canvas, SvgIsFittedAndTinted) {
  std::string error;
  auto svg = SvgPicture::fromBytes(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#00ff00"/></svg>)",
      &error);
  ASSERT_TRUE(svg) << error;
  Canvas canvas;
  // The 10 x 10 view box fits the 20 x 10 area at scale 1 and sits at x 5 to 15, so pixel 2 is
  // outside it and pixel 10 inside. The tint replaces the green of the file with red.
  canvas.drawSvg(svg, Rect::fromLTWH(0, 0, 20, 10), Colors::red);
  Image image = canvas.endRecording()->toImage(20, 10);
  // Square content in a wide box: centred, the sides stay empty.
  EXPECT_EQ(image.pixelAt(2, 5).alpha(), 0);
  EXPECT_EQ(image.pixelAt(10, 5), Colors::red);
  // Malformed bytes and an absent file both give an empty result and no exception, with the reason
  // left in error.
  EXPECT_FALSE(SvgPicture::fromBytes("not svg", &error));
  EXPECT_FALSE(SvgPicture::load("missing-file.svg", &error));
  EXPECT_FALSE(error.empty());
}

TEST(Canvas, ATintedSvgTurnsWithTheCanvas) {
  std::string error;
  // Only the left half is drawn.
  auto svg = SvgPicture::fromBytes(
      R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="5" height="10" fill="#00ff00"/></svg>)",
      &error);
  ASSERT_TRUE(svg) << error;
  Canvas canvas;
  // The half turn acts first and maps (x, y) to (-x, -y); the shift then brings it to (10 - x, 10
  // - y). The drawn half at x 0 to 5 therefore lands at x 5 to 10, inside the image.
  canvas.transform(Matrix4::translation(10, 10) * Matrix4::rotationZ(std::numbers::pi));
  canvas.drawSvg(svg, Rect::fromLTWH(0, 0, 10, 10), Colors::red);
  Image image = canvas.endRecording()->toImage(10, 10);
  EXPECT_EQ(image.pixelAt(7, 5), Colors::red) << "turned half way round, the drawn half is on the right";
  EXPECT_EQ(image.pixelAt(2, 5).alpha(), 0);
}

// Returns a painter that is already laid out, so it can be queried at once. The minimum width is
// 0, and a maxWidth of kInfinity keeps the text from wrapping.
TextPainter laidOut(std::string text, TextPainterOptions options, double maxWidth, TextStyle style = {}) {
  TextPainter painter(TextSpan{.text = std::move(text), .style = style}, options);
  painter.layout(0, maxWidth);
  return painter;
}

TEST(TextPainter, MeasuresWrapsAndLimitsLines) {
  TextStyle style{.fontSize = 20};
  TextPainter one = laidOut("Hello", {}, kInfinity, style);
  // The exact metrics depend on the font in use, so these bounds catch just gross errors at size
  // 20.
  EXPECT_GT(one.width(), 20);
  EXPECT_LT(one.width(), 80);
  EXPECT_GE(one.height(), 20);
  EXPECT_LT(one.height(), 32);
  EXPECT_GT(one.computeDistanceToActualBaseline(TextBaseline::alphabetic), 10);
  EXPECT_LT(one.computeDistanceToActualBaseline(TextBaseline::alphabetic), one.height());
  EXPECT_EQ(one.maxIntrinsicWidth(), one.width());

  std::string longText = "one two three four five six seven eight nine ten";
  TextPainter wrapped = laidOut(longText, {}, 100, style);
  EXPECT_GT(wrapped.lineCount(), 2);
  EXPECT_LE(wrapped.width(), 100);
  // The smaller value is set by the longest piece that cannot be broken, the larger by the whole
  // text on one line, so text of several words has a gap between them.
  EXPECT_LT(wrapped.minIntrinsicWidth(), wrapped.maxIntrinsicWidth());

  TextPainter clipped = laidOut(longText, {.maxLines = 2, .ellipsis = "…"}, 100, style);
  EXPECT_EQ(clipped.lineCount(), 2);
  EXPECT_TRUE(clipped.didExceedMaxLines());
  EXPECT_TRUE(clipped.visibleText().ends_with("…"));
  // The ellipsis takes three bytes in UTF-8. Without them, what is left must be an unchanged
  // beginning of the input.
  EXPECT_TRUE(longText.starts_with(clipped.visibleText().substr(0, clipped.visibleText().size() - 3)));
  EXPECT_LT(clipped.height(), wrapped.height());

  // A line that may not wrap is cut where it reaches the width.
  TextPainter unwrapped = laidOut("libreoffice-writer-password", {.maxLines = 1, .ellipsis = "…", .softWrap = false}, 100, style);
  // Text cut at the width counts as exceeding the limit, even though it never had a second line.
  EXPECT_TRUE(unwrapped.didExceedMaxLines());
  EXPECT_TRUE(unwrapped.visibleText().starts_with("libre")) << unwrapped.visibleText();
  EXPECT_TRUE(unwrapped.visibleText().ends_with("…")) << unwrapped.visibleText();
  EXPECT_LE(unwrapped.width(), 100);

  TextPainter fits = laidOut("short", {.maxLines = 1, .ellipsis = "…"}, 300, style);
  EXPECT_FALSE(fits.didExceedMaxLines());
  EXPECT_EQ(fits.visibleText(), "short");
}

TEST(TextPainter, CountsGlyphsThatNoFontHas) {
  struct Case {
    std::string text;
    int missing;
  };
  const Case cases[] = {
      {"Hello", 0},
      {"« Enregistrer sous » – Über…", 0},
      {"你好 مرحبا", 0},                    // found through the font fallback
      {"a\U0010FFFDb\U0010FFFD", 2},     // private use: no font draws it
  };
  for (const Case& c : cases) {
    // Each occurrence counts, not each distinct character: the last case holds the same code point
    // twice and expects 2.
    EXPECT_EQ(laidOut(c.text, {}, kInfinity).missingGlyphCount(), c.missing) << c.text;
  }
  // A painter without text or layout must answer too, with 0.
  EXPECT_EQ(TextPainter().missingGlyphCount(), 0);
}

TEST(TextPainter, RightToLeftStartsAtTheRight) {
  TextStyle style{.color = Colors::black, .fontSize = 16};
  // Gives the x of the first column with a drawn pixel, searching from the chosen side, or -1 when
  // the image is blank.
  auto inkColumn = [](const Image& image, bool fromLeft) {
    for (int i = 0; i < image.width(); ++i) {
      int x = fromLeft ? i : image.width() - 1 - i;
      for (int y = 0; y < image.height(); ++y)
        if (image.pixelAt(x, y).alpha() > 0) return x;
    }
    return -1;
  };
  auto render = [&](TextDirection direction) {
    TextPainter painter(TextSpan{.text = "مرحبا", .style = style}, {.textDirection = direction});
    // Equal minimum and maximum force the width to 200, whatever the text needs.
    painter.layout(200, 200);  // wider than the text: alignment shows
    Canvas canvas;
    painter.paint(canvas, {});
    return canvas.endRecording()->toImage(200, int(painter.height()));
  };
  Image rtl = render(TextDirection::rtl);
  Image ltr = render(TextDirection::ltr);
  // The word is the same in both images and just the paragraph direction differs, so the ink
  // starts past the middle in one and near the left edge in the other.
  EXPECT_GT(inkColumn(rtl, true), 100);
  EXPECT_LT(inkColumn(ltr, true), 20);
}

TEST(TextPainter, CaretsBoxesAndPositionsUseUtf16Offsets) {
  // "é" is one UTF-16 unit, the emoji two.
  TextPainter painter(TextSpan{.text = "aé😀b\nsecond", .style = {.fontSize = 20}});
  painter.layout();
  auto lines = painter.computeLineMetrics();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].start, 0);
  // The first line holds 1 + 1 + 2 + 1 units for its characters and 1 for the line break, so the
  // second starts at 6.
  EXPECT_EQ(lines[1].start, 6);
  EXPECT_GT(lines[1].top, lines[0].top);
  EXPECT_EQ(painter.getOffsetForCaret(0), (Offset{0, 0}));
  // Offset 2 lies before the emoji and 4 behind it; 3 would fall between its two surrogates.
  Offset afterEmoji = painter.getOffsetForCaret(4);
  EXPECT_GT(afterEmoji.dx, painter.getOffsetForCaret(2).dx);
  // A point slightly to the right of a caret still maps to that caret and not to the next one.
  EXPECT_EQ(painter.getPositionForOffset({afterEmoji.dx + 0.1, 5}), 4);
  EXPECT_EQ(painter.getPositionForOffset({1, lines[1].top + 2}), 6);
  // Units 2 to 9 cover the emoji, "b", the break and "sec", which makes one box for each line.
  auto boxes = painter.getBoxesForRange(2, 9);  // across the line break
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].left, 0);
  EXPECT_EQ(painter.getBoxesForRange(3, 3).size(), 0u);
  EXPECT_GT(painter.preferredLineHeight(), 20);
  // Offsets past the end act as the end: 6 units on the first line and 6 in "second" make 12.
  EXPECT_EQ(painter.getOffsetForCaret(999), painter.getOffsetForCaret(12));
}

TEST(TextPainter, EachCharacterOfMixedDirectionTextHasItsOwnBox) {
  // Where the direction changes, a character's box must still be its own
  // glyph's, not reach to wherever the next character's caret lies. A
  // point (a mark) has the box of the letter it sits on.
  const std::u16string text = u"שָׁלוֹם abc 123 مرحبا";
  for (const TextDirection direction : {TextDirection::ltr, TextDirection::rtl}) {
    TextPainter painter(TextSpan{.text = ui::utf16ToUtf8(text), .style = {.fontSize = 20}},
                        {.textDirection = direction});
    painter.layout();
    const double lineWidth = painter.computeLineMetrics().at(0).width;
    double covered = 0;
    std::vector<std::pair<double, double>> spans;
    // The text has no surrogate pairs, so each unit is one character and the range from i to i + 1
    // selects just that one.
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      const std::vector<Rect> boxes = painter.getBoxesForRange(i, i + 1);
      ASSERT_EQ(boxes.size(), 1u) << i;
      // This range holds the Hebrew points. A mark shares its letter's box, so adding its width
      // would count the letter twice. Two marks in a row lead back to the same letter, and the
      // text begins with a letter, so i - 1 stays valid.
      const bool mark = text[i] >= 0x591 && text[i] <= 0x5c7;
      if (mark) {
        EXPECT_EQ(boxes[0], painter.getBoxesForRange(i - 1, i).at(0)) << i;
        continue;
      }
      covered += boxes[0].width();
      if (boxes[0].width() > 0) spans.emplace_back(boxes[0].left, boxes[0].right);
    }
    // The boxes tile the line: none overlaps another, and together they
    // are as wide as the line.
    EXPECT_NEAR(covered, lineWidth, 1) << (direction == TextDirection::rtl ? "rtl" : "ltr");
    // In mixed text the order on screen differs from the order in the string, so the boxes are
    // sorted by their left edge before neighbours are compared.
    std::sort(spans.begin(), spans.end());
    // This loop rules out overlaps and the next one gaps, each with half a pixel allowed for
    // rounding.
    for (size_t k = 1; k < spans.size(); ++k) EXPECT_LE(spans[k].first, spans[k - 1].second + 0.5) << k;
    for (size_t k = 1; k < spans.size(); ++k) EXPECT_GE(spans[k].first, spans[k - 1].second - 0.5) << k;
  }
}

TEST(TextPainter, LeftToRightTextHasItsCaretPositionsAsBoxes) {
  // Joined letters ("ffi") are split at the caret positions, as before,
  // beside right-to-left words too.
  for (const std::u16string text : {u"office AVA", u"שלום office"}) {
    TextPainter painter(
        TextSpan{.text = ui::utf16ToUtf8(text), .style = {.fontFamily = "Noto Serif", .fontSize = 20}});
    painter.layout();
    // Starts at the first "o", which is index 0 in one text and 5 in the other, behind the Hebrew
    // word and the space. Right-to-left letters are left out because the caret after such a letter
    // lies on its left, so the comparison of edges below would not hold for them.
    for (int i = text.find(u'o'); i < static_cast<int>(text.size()); ++i) {
      const Rect box = painter.getBoxesForRange(i, i + 1).at(0);
      EXPECT_EQ(box.left, painter.getOffsetForCaret(i).dx) << ui::utf16ToUtf8(text) << " " << i;
      EXPECT_EQ(box.right, painter.getOffsetForCaret(i + 1).dx) << ui::utf16ToUtf8(text) << " " << i;
    }
  }
}

TEST(TextPainter, BackgroundSpansAreFilled) {
  TextSpan span{.style = {.color = Colors::black, .fontSize = 20},
                .children = {{.text = "plain "},
                             {.text = "marked", .style = {.backgroundColor = Colors::red}}}};
  TextPainter painter(span);
  painter.layout();
  Canvas canvas;
  painter.paint(canvas, {});
  // The image starts out white. Pixels where a glyph covers the red or blends with it do not match
  // exactly and are not counted, hence the loose limit of 100.
  Image image = canvas.endRecording()->toImage(int(painter.width()), int(painter.height()), 1, Colors::white);
  int red = 0;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) red += image.pixelAt(x, y) == Colors::red;
  EXPECT_GT(red, 100);
}

TEST(TextPainter, SpansCarryTheirOwnStyle) {
  TextSpan rich{.style = {.fontSize = 10},
                .children = {{.text = "small "}, {.text = "BIG", .style = {.fontSize = 40}}}};
  TextPainter painter(rich);
  painter.layout();
  // The tallest span sets the line height: "BIG" at size 40 pushes it past 40 although "small "
  // shares the line.
  EXPECT_GT(painter.height(), 40);
  EXPECT_EQ(rich.toPlainText(), "small BIG");
}

}  // namespace
}  // namespace ui
