// The editor's geometric questions, answered from the mirror of the engine's
// layout: the application never measures the paragraph's text itself.
#include "pdf/src/para/para_backend.h"

#include <algorithm>

namespace folivra {

// Moves the origin to the block's top-left corner before scaling, so the corner itself maps to (0,
// 0). With the block's left at 10 and a zoom of 2, a rectangle at left 30 and 5 wide comes out at
// left 40 and 10 wide.
ui::Rect ParaBackend::toView(const ui::Rect& pageRect) const {
  const ui::Rect block = para_.rect();
  const double z = para_.zoom();
  const double left = (pageRect.left - block.left) * z;
  const double top = (pageRect.top - block.top) * z;
  return ui::Rect::fromLTWH(left, top, pageRect.width() * z, pageRect.height() * z);
}

ui::Size ParaBackend::viewSize() const {
  const ui::Rect block = para_.rect();
  return {block.width() * para_.zoom(), block.height() * para_.zoom()};
}

std::vector<TextBox> ParaBackend::getBoxesForRange(int start, int end) const {
  const int a = std::max(start, 0);
  const int b = end;
  const auto& lines = mirror_.lines;
  auto first = std::find_if(lines.begin(), lines.end(), [&](const LineMetrics& l) { return l.start <= a && a < l.end; });
  auto last = std::find_if(lines.begin(), lines.end(), [&](const LineMetrics& l) { return l.start < b && b <= l.end; });
  // An end past the last line, or an end of 0, matches no line and gives no boxes.
  if (first == lines.end() || last == lines.end()) return {};

  std::vector<TextBox> boxes;
  for (auto line = first; line <= last; ++line) {
    // A fully covered line uses the engine's line rectangle; a partly covered one unites the
    // rectangles of its covered characters.
    if (line->start >= a && line->end <= b) {
      boxes.push_back({toView(line->rect)});
      continue;
    }
    const int from = std::max(a, line->start);
    const int to = std::min(b, line->end);
    if (from >= to) continue;
    ui::Rect united = mirror_.chars[from].rect;
    for (int c = from + 1; c < to; ++c) united = united.expandToInclude(mirror_.chars[c].rect);
    boxes.push_back({toView(united)});
  }
  return boxes;
}

TextPosition ParaBackend::getPositionForOffset(ui::Offset viewPoint) const {
  const ui::Rect block = para_.rect();
  const double z = para_.zoom();
  // The inverse of toView: undo the zoom, then add the block's origin.
  const double x = viewPoint.dx / z + block.left;
  const double y = viewPoint.dy / z + block.top;
  for (const LineMetrics& line : mirror_.lines) {
    if (y < line.rectIncludingLeading.top || y > line.rectIncludingLeading.bottom) continue;
    for (int c = line.start; c < line.end; ++c) {
      const ui::Rect& r = mirror_.chars[c].rect;
      // The leading extends the hit area downwards, so a point in the space below a character
      // still finds it.
      if (r.left <= x && x < r.right && r.top <= y && y < r.bottom + line.leading) {
        // The nearer edge wins: for a character from 10 to 20, x = 15 gives the offset before it
        // and x = 16 the one after it.
        if (x <= r.left + r.width() / 2) return {c, ui::TextAffinity::downstream};
        return {c + 1, ui::TextAffinity::upstream};
      }
    }
    // No character was hit. Stopping before the line break keeps the caret on this line instead of
    // at the start of the next.
    return {endExcludingNewline(line, mirror_.chars), ui::TextAffinity::upstream};
  }
  const int end = static_cast<int>(mirror_.chars.size());
  return {y >= block.bottom ? end : 0, ui::TextAffinity::downstream};
}

ui::TextRange ParaBackend::getWordBoundary(TextPosition position) const {
  const int o = position.offset;
  ui::TextRange range = ui::TextRange::collapsed(o);
  // Relies on ascending boundaries. With 0, 5, 6, 11 and offset 7, the start advances to 6 and the
  // loop stops at 11. Without a later boundary the end stays at the offset.
  for (std::int64_t boundary : mirror_.wordBoundaries) {
    if (boundary <= o) {
      range.start = static_cast<int>(boundary);
    } else {
      range.end = static_cast<int>(boundary);
      break;
    }
  }
  return range;
}

ui::TextRange ParaBackend::getLineBoundary(TextPosition position) const {
  const int o = position.offset;
  for (const LineMetrics& line : mirror_.lines)
    if (line.start <= o && o < line.end) return {line.start, endExcludingNewline(line, mirror_.chars)};
  return ui::TextRange::empty();
}

double ParaBackend::getPreferredLineHeight(ui::TextSelection selection) const {
  const auto& lines = mirror_.lines;
  if (lines.empty()) return 0;
  const int base = selection.baseOffset;
  const auto& chars = mirror_.chars;
  // A base past the last character, such as a caret at the end of the text, or a character without
  // a line falls back to the first line's height.
  if (base >= 0 && base < static_cast<int>(chars.size()) && chars[base].line >= 0)
    return lines[chars[base].line].height * para_.zoom();
  return lines.front().height * para_.zoom();
}

}  // namespace folivra
