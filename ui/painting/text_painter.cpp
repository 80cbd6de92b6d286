#include "ui/painting/text_painter.h"

#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cmath>

#include "ui/painting/display_list.h"

namespace ui {

// The text as one string with a format range per span.
struct TextPainter::Source {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  TextStyle rootStyle;
};

namespace {

// Layouts are made for a 72 dpi device so that a font's point size equals
// its size in logical pixels, fractions included.
const QPaintDevice* layoutDevice() {
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    image->setDotsPerMeterX(2835);
    image->setDotsPerMeterY(2835);
    return image;
  }();
  return device;
}

QFont fontFor(const TextStyle& style) {
  QFont font;
  // Qt shares a loaded face between fonts of the same pixel size whatever
  // their resolution, and tells the point size of the font that loaded it
  // first. Ours count points at 72 dpi, so a widget's font on the screen
  // (a popup menu's) would be told our point size and drawn that large. A
  // style strategy of our own, which changes no outline face, keeps our faces
  // apart from the widgets'.
  font.setStyleStrategy(QFont::PreferQuality);
  if (style.fontFamily) {
    QStringList families{QString::fromStdString(*style.fontFamily)};
    for (const std::string& f : style.fontFamilyFallback) families << QString::fromStdString(f);
    font.setFamilies(families);
  }
  double size = style.fontSize.value_or(TextStyle::kDefaultFontSize);
  font.setPointSizeF(size > 0 && std::isfinite(size) ? size : TextStyle::kDefaultFontSize);
  font.setWeight(QFont::Weight(int(style.fontWeight.value_or(FontWeight::normal))));
  font.setItalic(style.fontStyle == FontStyle::italic);
  if (style.letterSpacing) font.setLetterSpacing(QFont::AbsoluteSpacing, *style.letterSpacing);
  TextDecoration decoration = style.decoration.value_or(TextDecoration::none);
  font.setUnderline(hasDecoration(decoration, TextDecoration::underline));
  font.setOverline(hasDecoration(decoration, TextDecoration::overline));
  font.setStrikeOut(hasDecoration(decoration, TextDecoration::lineThrough));
  return font;
}

QTextCharFormat formatFor(const TextStyle& style) {
  QTextCharFormat format;
  format.setFont(fontFor(style));
  format.setForeground(toQColor(style.color.value_or(Colors::black)));
  if (style.backgroundColor) format.setBackground(toQColor(*style.backgroundColor));
  if (style.decorationColor) format.setUnderlineColor(toQColor(*style.decorationColor));
  return format;
}

using Source = TextPainter::Source;

void flatten(const TextSpan& span, const TextStyle& inherited, Source& out) {
  TextStyle style = inherited.merge(span.style);
  if (!span.text.empty()) {
    QString piece = QString::fromStdString(span.text);
    piece.replace(QChar('\n'), QChar::LineSeparator);  // QTextLayout breaks lines only there
    out.formats.append({int(out.text.size()), int(piece.size()), formatFor(style)});
    out.text += piece;
  }
  for (const TextSpan& child : span.children) flatten(child, style, out);
}

Source sourceFor(const TextSpan& span) {
  Source source;
  source.rootStyle = span.style;
  flatten(span, TextStyle{}, source);
  return source;
}

// Whether [from, to) of the text holds a character written right to left.
bool holdsRightToLeft(const QString& text, int from, int to) {
  for (int i = from; i < to; ++i) {
    const QChar::Direction d = text.at(i).direction();
    if (d == QChar::DirR || d == QChar::DirAL || d == QChar::DirRLE || d == QChar::DirRLO ||
        d == QChar::DirRLI)
      return true;
  }
  return false;
}

// Whether [from, to) of the text is all letters written left to right.
bool onlyLeftToRightLetters(const QString& text, int from, int to) {
  const QList<uint> codes = QStringView(text).mid(from, to - from).toUcs4();
  return std::all_of(codes.begin(), codes.end(), [](uint c) { return QChar::direction(c) == QChar::DirL; });
}

// The start and end of the letters with their marks that hold a position
// of the line.
int clusterStart(const QTextLayout& layout, const QTextLine& line, int at) {
  while (at > line.textStart() && !layout.isValidCursorPosition(at)) --at;
  return at;
}

int clusterEnd(const QTextLayout& layout, const QTextLine& line, int at) {
  while (at < line.textStart() + line.textLength() && !layout.isValidCursorPosition(at)) ++at;
  return at;
}

// Qt's line layout does not resolve start and end by direction itself.
Qt::Alignment alignmentFor(TextAlign align, TextDirection direction) {
  const bool rtl = direction == TextDirection::rtl;
  switch (align) {
    case TextAlign::left: return Qt::AlignLeft;
    case TextAlign::right: return Qt::AlignRight;
    case TextAlign::center: return Qt::AlignHCenter;
    case TextAlign::justify: return Qt::AlignJustify;
    case TextAlign::start: return rtl ? Qt::AlignRight : Qt::AlignLeft;
    case TextAlign::end: return rtl ? Qt::AlignLeft : Qt::AlignRight;
  }
  return Qt::AlignLeft;
}

constexpr double kUnbounded = 1e7;

// The line at height `y`, else the nearest one.
int lineIndexAt(const QTextLayout& layout, double y) {
  int index = 0;
  for (int i = 0; i < layout.lineCount(); ++i) {
    if (y >= layout.lineAt(i).y()) index = i;
  }
  return index;
}

}  // namespace

struct TextPainter::Layout {
  QTextLayout layout;
  double naturalWidth = 0;
  double height = 0;
  bool exceeded = false;
};

void paintTextLayout(const TextPainter::Layout& layout, QPainter& painter, QPointF offset) {
  layout.layout.draw(&painter, offset);
}

namespace {

// The text with its fonts and options, not yet broken into lines.
std::shared_ptr<TextPainter::Layout> prepare(const QString& text,
                                             const QList<QTextLayout::FormatRange>& formats,
                                             const TextStyle& rootStyle,
                                             const TextPainter::Options& options) {
  auto result = std::make_shared<TextPainter::Layout>();
  QTextLayout& layout = result->layout;
  layout.setText(text);
  layout.setFont(QFont(fontFor(rootStyle), layoutDevice()));
  layout.setFormats(formats);
  QTextOption option;
  option.setAlignment(alignmentFor(options.textAlign, options.textDirection));
  option.setTextDirection(options.textDirection == TextDirection::rtl ? Qt::RightToLeft : Qt::LeftToRight);
  option.setWrapMode(options.softWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::ManualWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  return result;
}

// Breaks the prepared text into lines of `width`, at most `maxLines` of
// them. Breaking again keeps what the first time shaped.
void breakLines(TextPainter::Layout& result, const TextStyle& rootStyle, const TextPainter::Options& options,
                double width) {
  QTextLayout& layout = result.layout;
  const double lineWidth = std::isfinite(width) ? std::max(0.0, width) : kUnbounded;
  const double fontSize = rootStyle.fontSize.value_or(TextStyle::kDefaultFontSize);
  const int limit = options.maxLines.value_or(std::numeric_limits<int>::max());
  double y = 0;
  int count = 0;
  bool tooWide = false;
  result.naturalWidth = 0;
  result.exceeded = false;
  layout.beginLayout();
  while (count < limit) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    double natural = line.height();
    double height = rootStyle.height ? std::max(natural, *rootStyle.height * fontSize) : natural;
    line.setPosition(QPointF(0, y + (height - natural) / 2));
    y += height;
    result.naturalWidth = std::max(result.naturalWidth, line.naturalTextWidth());
    // A line that may not wrap runs on past the width instead of breaking.
    tooWide = tooWide || line.naturalTextWidth() > lineWidth;
    ++count;
  }
  layout.endLayout();
  if (count > 0) {
    QTextLine last = layout.lineAt(count - 1);
    result.exceeded = tooWide || last.textStart() + last.textLength() < layout.text().size();
  }
  result.height = y;
}

std::shared_ptr<TextPainter::Layout> layOut(const QString& text,
                                            const QList<QTextLayout::FormatRange>& formats,
                                            const TextStyle& rootStyle, const TextPainter::Options& options,
                                            double width) {
  auto result = prepare(text, formats, rootStyle, options);
  breakLines(*result, rootStyle, options, width);
  return result;
}

}  // namespace

TextPainter::TextPainter() = default;
TextPainter::TextPainter(TextSpan text, Options options) : text_(std::move(text)), options_(std::move(options)) {}
TextPainter::~TextPainter() = default;
TextPainter::TextPainter(TextPainter&&) noexcept = default;
TextPainter& TextPainter::operator=(TextPainter&&) noexcept = default;

void TextPainter::setText(TextSpan text) {
  if (text == text_) return;
  text_ = std::move(text);
  layout_.reset();
  minIntrinsic_.reset();
  maxIntrinsic_.reset();
}

void TextPainter::setOptions(Options options) {
  options_ = std::move(options);
  layout_.reset();
  minIntrinsic_.reset();
  maxIntrinsic_.reset();
}

void TextPainter::layout(double minWidth, double maxWidth) {
  ensureGuiApplication();
  if (!(maxWidth >= 0)) maxWidth = 0;
  minWidth = std::clamp(std::isfinite(minWidth) ? minWidth : 0.0, 0.0, maxWidth);
  // The same text between the same bounds: the lines stand (a caret that
  // moves lays its field out again).
  if (layout_ && laidOutBetween_ == std::pair(minWidth, maxWidth)) return;
  Source source = sourceFor(text_);
  // Shaped once for both passes; painted layouts are never changed, this one is new.
  std::shared_ptr<Layout> shaped = prepare(source.text, source.formats, source.rootStyle, options_);
  relayout(source, shaped, maxWidth);
  double natural = std::ceil(layout_->naturalWidth);
  double width = std::clamp(natural, minWidth, maxWidth);
  // Align lines within the width the text actually takes.
  if (width != maxWidth) relayout(source, shaped, width);
  size_ = {width, std::ceil(layout_->height)};
  laidOutBetween_ = {minWidth, maxWidth};
}

void TextPainter::relayout(const Source& source, const std::shared_ptr<Layout>& shaped, double width) {
  breakLines(*shaped, source.rootStyle, options_, width);
  layout_ = shaped;
  exceeded_ = layout_->exceeded;
  if (!exceeded_ || !options_.ellipsis || !options_.maxLines) return;

  // Keep the longest prefix that fits the line limit together with the ellipsis.
  QString ellipsis = QString::fromStdString(*options_.ellipsis);
  auto attempt = [&](int cut) {
    QString text = source.text.left(cut) + ellipsis;
    QList<QTextLayout::FormatRange> formats;
    for (QTextLayout::FormatRange range : source.formats) {
      if (range.start >= cut) break;
      range.length = std::min(range.length, cut - range.start);
      formats.append(range);
    }
    if (!formats.isEmpty()) formats.back().length += int(ellipsis.size());
    return layOut(text, formats, source.rootStyle, options_, width);
  };
  int low = 0, high = int(source.text.size());
  std::shared_ptr<Layout> best = attempt(0);
  while (low < high) {
    int mid = (low + high + 1) / 2;
    if (mid < source.text.size() && source.text[mid].isLowSurrogate()) --mid;  // never split a pair
    if (mid <= low) break;
    auto candidate = attempt(mid);
    if (candidate->exceeded) {
      high = mid - 1;
    } else {
      low = mid;
      best = std::move(candidate);
    }
  }
  best->exceeded = true;
  layout_ = std::move(best);
}

double TextPainter::minIntrinsicWidth() const {
  if (!minIntrinsic_) {
    ensureGuiApplication();
    Source source = sourceFor(text_);
    Options options = options_;
    options.maxLines.reset();
    minIntrinsic_ = std::ceil(layOut(source.text, source.formats, source.rootStyle, options, 0)->naturalWidth);
  }
  return *minIntrinsic_;
}

double TextPainter::maxIntrinsicWidth() const {
  if (!maxIntrinsic_) {
    ensureGuiApplication();
    Source source = sourceFor(text_);
    maxIntrinsic_ = std::ceil(layOut(source.text, source.formats, source.rootStyle, options_, kInfinity)->naturalWidth);
  }
  return *maxIntrinsic_;
}

int TextPainter::lineCount() const { return layout_ ? layout_->layout.lineCount() : 0; }

double TextPainter::computeDistanceToActualBaseline(TextBaseline baseline) const {
  if (!layout_ || layout_->layout.lineCount() == 0) return 0;
  QTextLine first = layout_->layout.lineAt(0);
  // The ideographic baseline sits at the bottom of the em box.
  return first.y() + (baseline == TextBaseline::alphabetic ? first.ascent() : first.ascent() + first.descent());
}

std::string TextPainter::visibleText() const {
  if (!layout_) return {};
  QString text = layout_->layout.text();
  text.replace(QChar::LineSeparator, QChar('\n'));
  return text.toStdString();
}

int TextPainter::missingGlyphCount() const {
  if (!layout_) return 0;
  int missing = 0;
  // Glyph index 0 is every font's "no glyph" box; the fallback leaves it only
  // where no installed font covers the character.
  for (const QGlyphRun& run : layout_->layout.glyphRuns()) {
    missing += int(std::ranges::count(run.glyphIndexes(), quint32(0)));
  }
  return missing;
}

std::vector<LineMetrics> TextPainter::computeLineMetrics() const {
  std::vector<LineMetrics> lines;
  if (!layout_) return lines;
  const QTextLayout& layout = layout_->layout;
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    QRectF rect = line.naturalTextRect();
    lines.push_back({line.textStart(), line.textStart() + line.textLength(), rect.x(), line.y(), rect.width(),
                     line.height(), line.y() + line.ascent()});
  }
  return lines;
}

int TextPainter::getPositionForOffset(Offset position) const {
  if (!layout_ || layout_->layout.lineCount() == 0) return 0;
  const QTextLayout& layout = layout_->layout;
  return layout.lineAt(lineIndexAt(layout, position.dy)).xToCursor(position.dx);
}

int TextPainter::getCharacterAt(Offset position) const {
  if (!layout_ || layout_->layout.lineCount() == 0) return 0;
  QTextLine line = layout_->layout.lineAt(lineIndexAt(layout_->layout, position.dy));
  int at = line.xToCursor(position.dx, QTextLine::CursorOnCharacter);
  // Past the end of a line the last character counts, not the line's end.
  int lineEnd = line.textStart() + line.textLength();
  return std::max(line.textStart(), std::min(at, lineEnd - 1));
}

Offset TextPainter::getOffsetForCaret(int offset, TextAffinity affinity) const {
  if (!layout_ || layout_->layout.lineCount() == 0) return {};
  const QTextLayout& layout = layout_->layout;
  offset = std::clamp(offset, 0, int(layout.text().size()));
  QTextLine line = layout.lineForTextPosition(offset);
  if (!line.isValid()) line = layout.lineAt(layout.lineCount() - 1);
  if (affinity == TextAffinity::upstream && line.lineNumber() > 0 && line.textStart() == offset) {
    // A wrapped line (not one ended by a line break) ends where this one starts.
    QTextLine before = layout.lineAt(line.lineNumber() - 1);
    if (before.textLength() > 0 && layout.text().at(offset - 1) != QChar::LineSeparator) line = before;
  }
  return {line.cursorToX(offset), line.y()};
}

int TextPainter::getPositionBeside(int offset, bool rightward) const {
  if (!layout_) return offset;
  const QTextLayout& layout = layout_->layout;
  offset = std::clamp(offset, 0, int(layout.text().size()));
  return rightward ? layout.rightCursorPosition(offset) : layout.leftCursorPosition(offset);
}

std::vector<Rect> TextPainter::getBoxesForRange(int start, int end) const {
  std::vector<Rect> boxes;
  if (!layout_) return boxes;
  const QTextLayout& layout = layout_->layout;
  int length = int(layout.text().size());
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (start > end) std::swap(start, end);
  for (int i = 0; i < layout.lineCount() && start < end; ++i) {
    QTextLine line = layout.lineAt(i);
    int from = std::max(start, line.textStart()), to = std::min(end, line.textStart() + line.textLength());
    if (from >= to) continue;
    // Right-to-left runs may put the two ends in either order.
    double a = line.cursorToX(from), b = line.cursorToX(to);
    // Where the direction changes at one of the range's ends, the caret
    // position there lies in the other run: a line that holds right-to-left
    // text measures the glyphs drawn for the range instead. A mark and the
    // letter it sits on are drawn as one there: a part of them takes the box
    // of the whole. A range that draws no glyph (a line break) keeps its
    // caret positions.
    // Left-to-right letters whose caret positions run left to right lie
    // within their own run: those positions split joined letters (ffi),
    // whose glyph Qt measures wrongly in part.
    QList<QGlyphRun> runs;
    const bool ownRun = a < b && onlyLeftToRightLetters(layout.text(), from, to);
    if (!ownRun && holdsRightToLeft(layout.text(), line.textStart(), line.textStart() + line.textLength())) {
      const int first = clusterStart(layout, line, from);
      runs = line.glyphRuns(first, clusterEnd(layout, line, to) - first);
    }
    if (!runs.isEmpty()) {
      a = runs.front().boundingRect().left();
      b = runs.front().boundingRect().right();
      for (const QGlyphRun& run : runs) {
        a = std::min(a, run.boundingRect().left());
        b = std::max(b, run.boundingRect().right());
      }
    }
    boxes.push_back(Rect::fromLTRB(std::min(a, b), line.y(), std::max(a, b), line.y() + line.height()));
  }
  return boxes;
}

double TextPainter::preferredLineHeight() const {
  ensureGuiApplication();
  TextStyle root = text_.style;
  QTextLayout probe(QStringLiteral("A"), QFont(fontFor(root), layoutDevice()));
  probe.beginLayout();
  QTextLine line = probe.createLine();
  probe.endLayout();
  double natural = line.height();
  double fontSize = root.fontSize.value_or(TextStyle::kDefaultFontSize);
  return root.height ? std::max(natural, *root.height * fontSize) : natural;
}

void TextPainter::paint(Canvas& canvas, Offset offset) const {
  if (!layout_) return;
  canvas.recorder().commands.emplace_back(cmd::DrawText{layout_, toQPoint(offset)});
}

}  // namespace ui
