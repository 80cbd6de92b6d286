/*
 * Answers the editor's layout and caret queries from the backend's view-space geometry instead of
 * measuring text. The backend and the editing value are fetched through callables on each query
 * rather than stored. Caret queries meet in caretRect, which tries the character on one side of
 * the offset and then the other, and both sides look for boxes with getBoxesForRange.
 */
#include "pdf/src/para/para_text_painter.h"

#include <algorithm>
#include <cmath>

namespace folivra {

namespace {

// Covers both halves of a pair, so it does not tell a leading unit from a trailing one.
bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool isDirectionMark(char16_t unit) { return unit == 0x200E || unit == 0x200F; }
constexpr char16_t kZeroWidthJoiner = 0x200D;

}  // namespace

ParaTextPainter::ParaTextPainter(BackendSource backend, ValueSource value)
    : backend_(std::move(backend)), value_(std::move(value)) {}

void ParaTextPainter::layout(double minWidth, double maxWidth) {
  // The widths are only remembered; no lines are broken here, and the sizes below do not depend on
  // them.
  if (!needsLayout_ && minWidth == minWidth_ && maxWidth == maxWidth_) return;
  minWidth_ = minWidth;
  maxWidth_ = maxWidth;
  needsLayout_ = false;
}

ui::Size ParaTextPainter::viewSize() const { return backend_().viewSize(); }

ui::Size ParaTextPainter::size() const {
  ui::Size view = viewSize();
  // Rounds up so that the block fits: a width of 100.2 becomes 101.
  return {std::ceil(view.width), std::ceil(view.height)};
}

double ParaTextPainter::height() const { return std::ceil(viewSize().height); }

double ParaTextPainter::minIntrinsicWidth() const { return std::ceil(viewSize().width); }

double ParaTextPainter::preferredLineHeight() const {
  return backend_().getPreferredLineHeight(value_().selection);
}

double ParaTextPainter::computeDistanceToActualBaseline(ui::TextBaseline baseline) const {
  const ParaBackend& backend = backend_();
  return baseline == ui::TextBaseline::ideographic ? backend.ideographicBaseline() : backend.alphabeticBaseline();
}

std::vector<TextBox> ParaTextPainter::getBoxesForSelection(ui::TextSelection selection) const {
  return backend_().getBoxesForRange(selection.start(), selection.end());
}

std::optional<int> ParaTextPainter::getOffsetAfter(int offset) const {
  const std::u16string& units = text();
  if (offset < 0 || offset >= static_cast<int>(units.size())) return std::nullopt;
  // Steps over a whole surrogate pair: from offset 3, in front of an emoji, to 5. The offset is
  // expected at the start of a pair, not inside it.
  return isSurrogate(units[offset]) ? offset + 2 : offset + 1;
}

std::optional<int> ParaTextPainter::getOffsetBefore(int offset) const {
  const std::u16string& units = text();
  if (offset <= 0 || offset > static_cast<int>(units.size())) return std::nullopt;
  // The bound at 0 matters for a lone surrogate at index 0, where stepping back by two from offset
  // 1 would give -1.
  return isSurrogate(units[offset - 1]) ? std::max(offset - 2, 0) : offset - 1;
}

ui::Offset ParaTextPainter::getOffsetForCaret(TextPosition position, const ui::Rect&) const {
  std::optional<ui::Rect> rect = caretRect(position);
  // Without a box on either side, as in an empty paragraph, the caret goes to the view's origin.
  return rect ? ui::Offset{rect->left, rect->top} : ui::Offset{0, 0};
}

std::optional<double> ParaTextPainter::getFullHeightForCaret(TextPosition position, const ui::Rect&) const {
  std::optional<ui::Rect> rect = caretRect(position);
  if (!rect) return std::nullopt;
  return rect->height();
}

std::optional<ui::Rect> ParaTextPainter::caretRect(TextPosition position) const {
  // Affinity only sets which side is tried first. At the end of the text no character follows, so
  // a downstream caret falls back to the right edge of the last one.
  if (position.affinity == ui::TextAffinity::downstream) {
    if (auto rect = downstreamRect(position.offset)) return rect;
    return upstreamRect(position.offset);
  }
  if (auto rect = upstreamRect(position.offset)) return rect;
  return downstreamRect(position.offset);
}

// Offsets are clamped to the mirror, which may lag behind the editing text.
std::optional<ui::Rect> ParaTextPainter::downstreamRect(int offset) const {
  const ParaBackend& backend = backend_();
  const std::u16string& units = text();
  const int length = static_cast<int>(units.size());
  const int o = std::clamp(offset, 0, static_cast<int>(backend.currentChars().size()));
  if (length == 0) return std::nullopt;
  // At the end of the text there is no unit at the offset, so the last one is examined instead.
  const char16_t unit = units[std::min(o, length - 1)];
  const bool search = isSurrogate(unit) || unit == kZeroWidthJoiner || isDirectionMark(unit);
  // An ordinary unit gets a single try with a range of one. Surrogates, joiners and direction
  // marks may have no box of their own, so their range doubles from 2 until a box turns up.
  for (int g = search ? 2 : 1;; g *= 2) {
    std::vector<TextBox> boxes = backend.getBoxesForRange(o, o + g);
    if (!boxes.empty()) {
      const ui::Rect& box = boxes.back().rect;
      // A caret has no width: left and right are both the box's left edge, held within the view's
      // width.
      const double x = std::min(box.left, backend.viewSize().width);
      return ui::Rect::fromLTRB(x, box.top, x, box.bottom);
    }
    // Bounds the search: with length 3 and offset 1 it tries ranges of 2, 4 and 8, then stops
    // because 9 is at least 6.
    if (!search || o + g >= 2 * length) return std::nullopt;
  }
}

std::optional<ui::Rect> ParaTextPainter::upstreamRect(int offset) const {
  const ParaBackend& backend = backend_();
  const std::u16string& units = text();
  const int length = static_cast<int>(units.size());
  const int o = std::clamp(offset, 0, static_cast<int>(backend.currentChars().size()));
  const int before = std::max(o - 1, 0);
  // True for an empty text, and also when the mirror still holds more characters than the text.
  if (before >= length) return std::nullopt;
  const char16_t unit = units[before];
  // A joiner right after the caret also widens the search, since the caret then stands inside a
  // joined sequence.
  const bool search = isSurrogate(unit) || isDirectionMark(unit) || (o < length && units[o] == kZeroWidthJoiner);
  for (int g = search ? 2 : 1;; g *= 2) {
    std::vector<TextBox> boxes = backend.getBoxesForRange(std::max(o - g, 0), o);
    if (!boxes.empty()) {
      const ui::Rect& box = boxes.front().rect;
      // After a line feed the caret stands at the start of the next line.
      if (unit == 10) return ui::Rect::fromLTRB(0, box.bottom, 0, box.bottom + box.height());
      // The caret stands at the right edge of what precedes it: a box from 20 to 28 puts it at 28.
      return ui::Rect::fromLTRB(box.right, box.top, box.right, box.bottom);
    }
    // With length 3 and offset 2 the ranges 2, 4 and 8 are tried; the search ends at 8, as -6 is
    // below -3.
    if (!search || o - g < -length) return std::nullopt;
  }
}

}  // namespace folivra
