/*
 * Lays out an editable text with its hint, keeps the caret scrolled into view, and paints
 * selection, text and caret. A new configuration rebuilds the painters only when layout fields
 * differ, then asks for a layout or just a repaint. Layout runs both painters, sets the size and
 * last settles scroll_, which depends on both. Painter coordinates start at the top of the whole
 * text; the box's own are those minus scroll_, so points coming in add it and rectangles going out
 * subtract it.
 */
#include "ui/rendering/editable.h"

#include <algorithm>
#include <cmath>

#include "ui/foundation/utf.h"

namespace ui {
namespace {

constexpr char16_t kObscuringCharacter = u'\u2022';

// Compares fields that feed the painters or the box's size. Selection, focus and the cursor's
// colour are left out, so changing only those doesn't rebuild the painters. A new field that
// affects layout has to be added here.
bool sameLayout(const EditableConfiguration& a, const EditableConfiguration& b) {
  return a.value.text == b.value.text && a.value.composing == b.value.composing && a.style == b.style &&
         a.hintText == b.hintText && a.hintStyle == b.hintStyle && a.textAlign == b.textAlign &&
         a.textDirection == b.textDirection && a.maxLines == b.maxLines && a.minLines == b.minLines &&
         a.obscureText == b.obscureText && a.fillsWidth == b.fillsWidth && a.cursorWidth == b.cursorWidth;
}

}  // namespace

RenderEditable::RenderEditable(EditableConfiguration configuration) : config_(std::move(configuration)) {
  updatePainters();
}

// Removes the listener, whose callback captures this and must not outlive the object.
RenderEditable::~RenderEditable() { setShowCursor(nullptr); }

void RenderEditable::configure(EditableConfiguration configuration) {
  if (configuration == config_) return;
  // Both flags compare the old configuration with the new, so they are worked out before config_
  // is replaced.
  bool newText = !sameLayout(configuration, config_);
  // The text scrolls with its caret, so a moved caret lays it out again.
  bool scrolls = !(configuration.value.selection == config_.value.selection);
  config_ = std::move(configuration);
  if (newText) updatePainters();
  if (newText || scrolls) {
    valueChanged_ = true;
    markNeedsLayout();
  } else {
    markNeedsPaint();
  }
}

void RenderEditable::setShowCursor(std::shared_ptr<ValueListenable<bool>> showCursor) {
  if (showCursor == showCursor_) return;
  // The stored listener belongs to the old listenable, so it is removed before showCursor_
  // changes.
  if (showCursor_) showCursor_->removeListener(showCursorListener_);
  showCursor_ = std::move(showCursor);
  if (showCursor_) showCursorListener_ = showCursor_->addListener([this] { markNeedsPaint(); });
  markNeedsPaint();
}

void RenderEditable::updatePainters() {
  // One bullet per code unit keeps every offset of the text valid on screen.
  std::u16string shown = config_.obscureText ? std::u16string(config_.value.text.size(), kObscuringCharacter)
                                             : config_.value.text;
  TextPainterOptions options{
      .textAlign = config_.textAlign,
      .textDirection = config_.textDirection,
      .softWrap = config_.maxLines != 1,
  };
  TextSpan span{.style = config_.style};
  const TextEditingValue& value = config_.value;
  if (value.isComposingRangeValid()) {
    // The text being composed is not the field's yet: underlined, as
    // desktop fields show it.
    const TextRange c = value.composing;
    // A set decoration replaces the inherited one, so the field's own is combined in: a
    // lineThrough text composes with lineThrough and underline.
    TextStyle uncommitted{.decoration = config_.style.decoration.value_or(TextDecoration::none) |
                                        TextDecoration::underline};
    std::u16string_view all = shown;
    // "hello" composing from 1 to 3 becomes "h", an underlined "el" and "lo".
    span.children = {
        {.text = utf16ToUtf8(all.substr(0, std::size_t(c.start)))},
        {.text = utf16ToUtf8(all.substr(std::size_t(c.start), std::size_t(c.end - c.start))),
         .style = uncommitted},
        {.text = utf16ToUtf8(all.substr(std::size_t(c.end)))},
    };
  } else {
    span.text = utf16ToUtf8(shown);
  }
  painter_.setText(std::move(span));
  painter_.setOptions(options);
  hintPainter_.setText(TextSpan{.text = config_.hintText, .style = config_.style.merge(config_.hintStyle)});
  // A hint wider than its one line ends in an ellipsis instead of being cut
  // off mid-letter: unlike the text, it never scrolls into view.
  if (config_.maxLines == 1) {
    // painter_ already has its own copy of the options, so the limit and ellipsis reach only the
    // hint.
    options.maxLines = 1;
    options.ellipsis = "\u2026";
  }
  hintPainter_.setOptions(options);
}

// At least minLines tall and at most maxLines, the maximum winning if they conflict. With lines of
// 20, minLines 2 and maxLines 4, a text height of 20 gives 40 and one of 100 gives 80.
double RenderEditable::heightFor(double textHeight) const {
  double line = preferredLineHeight();
  double height = std::max(textHeight, line * std::max(1, config_.minLines));
  if (config_.maxLines) height = std::min(height, line * std::max(1, *config_.maxLines));
  return height;
}

void RenderEditable::performLayout() {
  const BoxConstraints& c = constraints();
  // Room for a caret after the last character. scrollLimit(), keepCaretInView() and the intrinsic
  // sizes use the same amount and must change with it.
  double caretMargin = config_.cursorWidth + 1;
  bool bounded = c.hasBoundedWidth();
  // A maximum width of 200 with a cursor 2 wide leaves 197 for the text.
  double available = bounded ? std::max(0.0, c.maxWidth - caretMargin) : kInfinity;
  // Filling an unbounded width would ask for an infinite box, so the text's width is used there.
  bool fills = bounded && config_.fillsWidth;
  double minWidth = fills ? available : 0;
  // One line of text scrolls within the field; the hint stays within it.
  painter_.layout(minWidth, config_.maxLines == 1 ? kInfinity : available);
  hintPainter_.layout(minWidth, available);
  double width = fills ? c.maxWidth : painter_.width() + caretMargin;
  // Read before setSize() replaces it; a first layout has no earlier size and so follows the
  // caret.
  const std::optional<Size> before = hasSize() ? std::optional(size()) : std::nullopt;
  // Has to come before keepCaretInView(), whose limits are measured against the new size.
  setSize(c.constrain({width, heightFor(painter_.height())}));

  // A layout that changed neither keeps where the wheel put the text.
  keepCaretInView(valueChanged_ || !before || !(*before == size()));
  valueChanged_ = false;
}

// How far the content reaches past the box on each axis, or 0 where it fits: 300 of content in a
// box of 200 can scroll by 100.
Offset RenderEditable::scrollLimit() const {
  double caretMargin = config_.cursorWidth + 1;
  Size content{painter_.width() + caretMargin, painter_.height()};
  return {std::max(0.0, content.width - size().width), std::max(0.0, content.height - size().height)};
}

bool RenderEditable::canScrollBy(double dy) const {
  if (config_.maxLines == 1 || !hasSize() || dy == 0) return false;
  // At the bottom a positive dy clamps back to the current offset, which gives false.
  return std::clamp(scroll_.dy + dy, 0.0, scrollLimit().dy) != scroll_.dy;
}

void RenderEditable::scrollBy(double dy) {
  if (!canScrollBy(dy)) return;
  scroll_.dy = std::clamp(scroll_.dy + dy, 0.0, scrollLimit().dy);
  markNeedsPaint();
}

void RenderEditable::keepCaretInView(bool followCaret) {
  double caretMargin = config_.cursorWidth + 1;
  Offset limit = scrollLimit();
  // Starts from the old scroll cut to the new limits, so text that became shorter isn't left
  // scrolled past its end.
  Offset scroll{std::clamp(scroll_.dx, 0.0, limit.dx), std::clamp(scroll_.dy, 0.0, limit.dy)};
  if (followCaret && config_.value.isSelectionWithinText()) {
    Offset caret =
        painter_.getOffsetForCaret(config_.value.selection.extentOffset, config_.value.selection.affinity);
    double line = preferredLineHeight();
    if (caret.dx < scroll.dx) scroll.dx = caret.dx;
    // In a box 100 wide with a cursor 2 wide, a caret at 150 moves a scroll of 0 to 150 + 3 - 100
    // = 53.
    if (caret.dx + caretMargin > scroll.dx + size().width) scroll.dx = caret.dx + caretMargin - size().width;
    if (caret.dy < scroll.dy) scroll.dy = caret.dy;
    // In a box lower than one line this step overrides the one before, showing the line's bottom.
    if (caret.dy + line > scroll.dy + size().height) scroll.dy = caret.dy + line - size().height;
  }
  // One line scrolls sideways only; more lines wrap and scroll down only.
  if (config_.maxLines == 1)
    scroll.dy = 0;
  else
    scroll.dx = 0;
  scroll_ = {std::clamp(scroll.dx, 0.0, limit.dx), std::clamp(scroll.dy, 0.0, limit.dy)};
}

Rect RenderEditable::caretRectFor(int offset, TextAffinity affinity) const {
  Offset caret = painter_.getOffsetForCaret(offset, affinity) - scroll_;
  // Keeps the caret off the clipped area at the sides. The outer max puts it at 0 when the field
  // is narrower than the cursor.
  double x = std::max(0.0, std::min(caret.dx, size().width - config_.cursorWidth));
  return Rect::fromLTWH(x, caret.dy, config_.cursorWidth, preferredLineHeight());
}

std::optional<Rect> RenderEditable::rectForRange(TextRange range) const {
  if (!range.isValid() || range.isCollapsed()) return std::nullopt;
  // Stays empty if the painter returns no boxes. Over several lines the united rectangle can also
  // cover text outside the range.
  std::optional<Rect> united;
  for (const Rect& box : painter_.getBoxesForRange(range.start, range.end)) {
    Rect shifted = box.shift(-scroll_);
    united = united ? united->expandToInclude(shifted) : shifted;
  }
  return united;
}

std::vector<Rect> RenderEditable::selectionBoxes() const {
  const TextSelection& s = config_.value.selection;
  if (!config_.value.isSelectionWithinText() || s.isCollapsed()) return {};
  std::vector<Rect> boxes = painter_.getBoxesForRange(s.start(), s.end());
  for (Rect& box : boxes) box = box.shift(-scroll_);
  return boxes;
}

int RenderEditable::positionForPoint(Offset local) const {
  return painter_.getPositionForOffset(local + scroll_);
}

int RenderEditable::characterAtPoint(Offset local) const { return painter_.getCharacterAt(local + scroll_); }

int RenderEditable::positionBeside(int offset, bool rightward) const {
  return painter_.getPositionBeside(offset, rightward);
}

int RenderEditable::positionAbove(int offset, TextAffinity affinity) const {
  Offset caret = painter_.getOffsetForCaret(offset, affinity);
  // The caret is on the first line, so there is nowhere to go and the offset comes back unchanged.
  if (caret.dy <= 0) return offset;
  // Half a line above the caret's top falls in the line before: with lines of 20, a caret at 40
  // looks at 30. scroll_ plays no part, so lines out of view can be reached too.
  return painter_.getPositionForOffset({caret.dx, caret.dy - 0.5 * preferredLineHeight()});
}

int RenderEditable::positionBelow(int offset, TextAffinity affinity) const {
  Offset caret = painter_.getOffsetForCaret(offset, affinity);
  // One line down reaches the next line's top and the extra half its middle: a caret at 20 with
  // lines of 20 looks at 50.
  double below = caret.dy + 1.5 * preferredLineHeight();
  if (below > painter_.height()) return offset;
  return painter_.getPositionForOffset({caret.dx, below});
}

TextRange RenderEditable::lineAt(int offset, TextAffinity affinity) const {
  const std::u16string& text = config_.value.text;
  std::vector<LineMetrics> lines = painter_.computeLineMetrics();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineMetrics& line = lines[i];
    if (offset < line.start || offset > line.end) continue;
    int end = line.end;
    // The line break belongs to the line it ends, but the caret stops before it.
    bool broken = end > line.start && end <= int(text.size()) && text[std::size_t(end - 1)] == u'\n';
    if (broken) --end;
    if (offset > end) continue;
    // The end of a wrapped line is, downstream, the start of the next.
    bool wraps = !broken && i + 1 < lines.size();
    if (offset == end && wraps && affinity == TextAffinity::downstream) continue;
    return {line.start, end};
  }
  // No line holds the offset, so the result is an empty range at it.
  return {offset, offset};
}

// Without a showCursor_ the caret shows steadily while focused; a selection that isn't collapsed
// hides it.
bool RenderEditable::isCaretShown() const {
  return config_.hasFocus && (!showCursor_ || showCursor_->value()) &&
         config_.value.isSelectionWithinText() && config_.value.selection.isCollapsed();
}

void RenderEditable::paint(PaintingContext& context, Offset offset) {
  Canvas& canvas = context.canvas();
  // The clip cuts off text scrolled out of the box and lasts only until restore().
  canvas.save();
  canvas.clipRect(Rect::fromOffsetSize(offset, size()));
  // Painted before the text so that the letters stay on top; the caret comes last, above both.
  for (const Rect& box : selectionBoxes())
    canvas.drawRect(box.shift(offset), Paint{.color = config_.selectionColor});
  if (config_.value.text.empty())
    hintPainter_.paint(canvas, offset);
  else
    painter_.paint(canvas, offset - scroll_);
  if (isCaretShown()) {
    const TextSelection& selection = config_.value.selection;
    canvas.drawRect(caretRectFor(selection.extentOffset, selection.affinity).shift(offset),
                    Paint{.color = config_.cursorColor});
  }
  canvas.restore();
}

double RenderEditable::computeMinIntrinsicWidth(double) const {
  return painter_.minIntrinsicWidth() + config_.cursorWidth + 1;
}
double RenderEditable::computeMaxIntrinsicWidth(double) const {
  return painter_.maxIntrinsicWidth() + config_.cursorWidth + 1;
}

double RenderEditable::computeMinIntrinsicHeight(double width) const {
  // Measures with a separate painter, so the layout painter_ holds for painting and caret queries
  // stays as it is.
  TextPainter measure(painter_.text(), painter_.options());
  measure.layout(0, config_.maxLines == 1 ? kInfinity : std::max(0.0, width - config_.cursorWidth - 1));
  return heightFor(measure.height());
}

std::optional<double> RenderEditable::computeDistanceToActualBaseline(TextBaseline baseline) const {
  return painter_.computeDistanceToActualBaseline(baseline);
}

}  // namespace ui
