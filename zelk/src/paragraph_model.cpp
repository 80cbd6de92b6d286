/*
 * Breaks a paragraph's UTF-16 units into lines, fits its block to the page room, and keeps its
 * undo steps. Layout works on advances already stored per unit, so measureRange has to run over
 * changed text before layOutParagraph. LineBreaker turns those advances into prefix sums, walks
 * ICU's line-break opportunities segment by segment, and passes each finished line through emit,
 * which fixes its metrics and alignment. widenIntoRoom runs the same layout at the widest allowed
 * width to learn how much the lines need. ParagraphHistory stands apart and stores whole before
 * and after texts.
 */
#include "paragraph_model.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "layout.h"

namespace zelk {
namespace {

// Rounding of advances must not push a line that fits onto the next one.
constexpr double kFitTolerance = 0.01;

bool isHighSurrogate(char16_t c) { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate(char16_t c) { return c >= 0xdc00 && c <= 0xdfff; }
// Units that may stick out past the right edge: at a line's end they add nothing to its visible
// width, so a trailing space never forces a wrap.
bool hangs(char16_t c) { return c == ' ' || c == '\t' || c == 0x3000 || isHardBreak(c); }

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Every boundary of `kind` over `text`, ascending, 0 and n included.
std::vector<int> boundaries(UBreakIteratorType kind, const std::u16string& text) {
  std::vector<int> found;
  UErrorCode status = U_ZERO_ERROR;
  // ICU's iterator refers to the caller's text rather than copying it, so the string must stay
  // alive and unchanged while the iterator is used.
  std::unique_ptr<UBreakIterator, BreakIteratorCloser> it(
      ubrk_open(kind, "", reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status));
  if (U_FAILURE(status) || !it) {
    // Without ICU's data every code point boundary will do.
    for (int i = 0; i <= static_cast<int>(text.size()); ++i) {
      if (i == 0 || i == static_cast<int>(text.size()) || !isLowSurrogate(text[i])) found.push_back(i);
    }
    return found;
  }
  for (int32_t b = ubrk_first(it.get()); b != UBRK_DONE; b = ubrk_next(it.get())) found.push_back(b);
  return found;
}

// Good for one run() only, since finish() moves the layout out. It holds references to the
// caller's text, metrics and line starts, which must outlive it.
class LineBreaker {
 public:
  LineBreaker(const ParagraphText& text, double width, const std::function<LineMetrics(int)>& metrics,
              const std::vector<int>& lineStarts)
      : chars_(text.chars), text_(text), width_(width), metrics_(metrics), lineStarts_(lineStarts) {
    // One entry more than there are units: advances 5, 7, 4 give 0, 5, 12, 16, so units [1, 3)
    // measure 16 - 5 = 11 without a loop.
    prefix_.push_back(0);
    for (const ParaChar& c : chars_) prefix_.push_back(prefix_.back() + c.advance);
  }

  ParagraphLayout run() {
    const int n = static_cast<int>(chars_.size());
    std::u16string units;
    for (const ParaChar& c : chars_) units.push_back(c.code);
    layout_.wordBoundaries = boundaries(UBRK_WORD, units);
    if (n == 0) {
      // An empty text still gets one line, so the block has a height and the caret a place.
      emit(0, 0, false, text_.beginningStyle);
      return finish();
    }
    if (!lineStarts_.empty()) {
      int start = 0;
      for (int next : lineStarts_) {
        // Starts that do not advance or lie outside the text are skipped, so no line comes out
        // empty: with n = 10, {0, 4, 4, 12} gives [0, 4) and [4, 10).
        if (next <= start || next >= n) continue;
        emit(start, next, false);
        start = next;
      }
      emit(start, n, false);
      return finish();
    }
    const std::vector<int> opportunities = boundaries(UBRK_LINE, units);
    int segmentStart = 0;
    size_t next = 0;
    while (segmentStart < n) {
      // A hard segment ends after its break (CR LF together).
      int segmentEnd = segmentStart;
      while (segmentEnd < n && !isHardBreak(chars_[segmentEnd].code)) ++segmentEnd;
      bool hard = segmentEnd < n;
      if (hard) {
        segmentEnd += (chars_[segmentEnd].code == '\r' && segmentEnd + 1 < n && chars_[segmentEnd + 1].code == '\n') ? 2 : 1;
      }
      while (next < opportunities.size() && opportunities[next] <= segmentStart) ++next;
      int lineStart = segmentStart, lastFit = -1;
      // Greedy: remember the last opportunity that fits and break there once one does not. At
      // width 50 with every unit 10 wide, "aaa bbb ccc" has opportunities 4 and 8 inside it; 4
      // fits (30 without the space), 8 does not (70), so [0, 4) is emitted and the search goes on
      // from 4.
      for (; next < opportunities.size() && opportunities[next] < segmentEnd; ++next) {
        const int b = opportunities[next];
        if (fits(lineStart, b)) {
          lastFit = b;
          continue;
        }
        if (lastFit > lineStart) {
          emit(lineStart, lastFit, false);
          lineStart = lastFit;
        }
        lineStart = splitTooWide(lineStart, b);
        // A single code point wider than the line still does not fit here; -1 keeps it from being
        // taken as a place to break.
        lastFit = fits(lineStart, b) ? b : -1;
      }
      // The segment's end is not visited by the loop above, so the same choice is made for it
      // here.
      if (!fits(lineStart, segmentEnd) && lastFit > lineStart) {
        emit(lineStart, lastFit, false);
        lineStart = lastFit;
      }
      lineStart = splitTooWide(lineStart, segmentEnd);
      emit(lineStart, segmentEnd, hard);
      segmentStart = segmentEnd;
    }
    // The caret after a final break stands on a line of its own.
    if (isHardBreak(chars_.back().code)) emit(n, n, false, chars_.back().style);
    return finish();
  }

 private:
  double visibleWidth(int a, int b) const {
    while (b > a && hangs(chars_[b - 1].code)) --b;
    return prefix_[b] - prefix_[a];
  }
  // The first line starts after the paragraph's indent; under a hanging
  // indent the lines after it do.
  double indentAt(int a) const {
    // Only the line at unit 0 counts as first, not one after a hard break. An indent of 20 gives
    // 20, then 0; one of -20 gives 0, then 20.
    const double indent = a == 0 ? text_.firstIndent : -text_.firstIndent;
    return std::clamp(indent, 0.0, width_);
  }
  bool fits(int a, int b) const { return visibleWidth(a, b) <= width_ - indentAt(a) + kFitTolerance; }

  // Emits lines of whole code points while [a, b) is too wide; gives the
  // start of what is left. Each line holds at least one code point.
  int splitTooWide(int a, int b) {
    while (!fits(a, b)) {
      // Taking one code point before any test makes every pass advance, even at width 0. At width
      // 25, five units of 10 give [0, 2) and [2, 4), and 4 is returned.
      int k = a + (isHighSurrogate(chars_[a].code) && a + 1 < b ? 2 : 1);
      while (k < b) {
        const int step = isHighSurrogate(chars_[k].code) && k + 1 < b ? 2 : 1;
        if (!fits(a, k + step)) break;
        k += step;
      }
      // One code point alone is too wide and cannot be split; the caller places it.
      if (k >= b) break;
      emit(a, k, false);
      a = k;
    }
    return a;
  }

  void emit(int a, int b, bool hard, std::optional<int> emptyStyle = std::nullopt) {
    ParaLine line;
    line.start = a;
    line.end = b;
    line.hardBreak = hard;
    line.width = a < b ? visibleWidth(a, b) : 0;
    auto take = [&](int style) {
      const LineMetrics m = metrics_(style);
      line.ascent = std::max(line.ascent, m.ascent);
      line.descent = std::max(line.descent, m.descent);
      line.leading = std::max(line.leading, m.leading);
    };
    // With no units to ask, an empty line takes its height from a style given by the caller or the
    // block's beginning style.
    if (a == b) take(emptyStyle.value_or(text_.beginningStyle));
    for (int i = a; i < b; ++i) take(chars_[i].style);
    line.height = line.ascent + line.descent;
    const double indent = indentAt(a);
    // Never negative, so an overwide line starts at its indent. At width 200, indent 20 and line
    // width 100, the room is 80: left becomes 60 centred, 100 right-aligned.
    const double room = std::max(0.0, width_ - indent - line.width);
    line.left = indent + (text_.alignment == "center" ? room / 2 : text_.alignment == "right" ? room : 0);
    layout_.lines.push_back(line);
  }

  ParagraphLayout finish() {
    for (const ParaLine& line : layout_.lines) layout_.height += line.height + line.leading;
    return std::move(layout_);
  }

  const std::vector<ParaChar>& chars_;
  const ParagraphText& text_;
  double width_;
  const std::function<LineMetrics(int)>& metrics_;
  const std::vector<int>& lineStarts_;
  std::vector<double> prefix_;
  ParagraphLayout layout_;
};

}  // namespace

bool isHardBreak(char16_t code) { return code == '\n' || code == '\r' || code == 0x2028 || code == 0x2029; }

ParagraphLayout layOutParagraph(const ParagraphText& text, double width,
                                const std::function<LineMetrics(int style)>& metrics,
                                const std::vector<int>& lineStarts) {
  return LineBreaker(text, width, metrics, lineStarts).run();
}

// The last line is exempt, as it ends with the text. Lines laid out from given starts carry no
// hardBreak, so two or more of them count as wrapped.
bool wrapsWithinWidth(const ParagraphLayout& layout) {
  for (size_t i = 0; i + 1 < layout.lines.size(); ++i) {
    if (!layout.lines[i].hardBreak) return true;
  }
  return false;
}

void widenIntoRoom(ParagraphText& text, double roomLeft, double roomRight,
                   const std::function<LineMetrics(int style)>& metrics) {
  // Points free on each side that the alignment lets the block take.
  double spareLeft = std::max(0.0, text.left - roomLeft);
  // Positions are in points but the width is in page units, hence the division.
  double spareRight = std::max(0.0, roomRight - (text.left + text.width / kUnitsPerPoint));
  if (text.alignment == "left")
    spareLeft = 0;
  else if (text.alignment == "right")
    spareRight = 0;
  else
    spareLeft = spareRight = std::min(spareLeft, spareRight);
  const double widest = text.width + (spareLeft + spareRight) * kUnitsPerPoint;
  if (!(widest > text.width)) return;
  // A trial at full width shows whether the text fits at all; if it still wraps, the block takes
  // all the room.
  const ParagraphLayout layout = layOutParagraph(text, widest, metrics);
  double needed = text.width;
  if (wrapsWithinWidth(layout)) {
    needed = widest;
  } else {
    for (const ParaLine& line : layout.lines)
      needed = std::max(needed, line.width + std::abs(text.firstIndent));
  }
  needed = std::min(needed, widest);
  if (!(needed > text.width)) return;
  const double growth = (needed - text.width) / kUnitsPerPoint;
  // Growth is shared by spare room: a left-aligned block keeps its left edge, a right-aligned one
  // its right edge, a centred one its middle. The divisor is not zero, since widest exceeded the
  // width.
  text.left -= growth * spareLeft / (spareLeft + spareRight);
  text.width = needed;
}

ParaChange changeBetween(const std::vector<ParaChar>& from, const std::vector<ParaChar>& to) {
  const size_t shorter = std::min(from.size(), to.size());
  size_t prefix = 0;
  while (prefix < shorter && from[prefix] == to[prefix]) ++prefix;
  // Units match only if code, style and advance agree, so restyled text counts as changed. The
  // suffix stops at the prefix: "aa" to "aaa" gives {2, 2, 3}, not overlapping ranges.
  size_t suffix = 0;
  while (suffix < shorter - prefix && from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix]) ++suffix;
  // Never split a surrogate pair between the kept and the changed parts.
  while (prefix > 0 && ((prefix < to.size() && isLowSurrogate(to[prefix].code)) ||
                         (prefix < from.size() && isLowSurrogate(from[prefix].code)))) {
    --prefix;
  }
  suffix = std::min(suffix, shorter - prefix);
  return {static_cast<int>(prefix), static_cast<int>(from.size() - suffix), static_cast<int>(to.size() - suffix)};
}

void measureRange(std::vector<ParaChar>& chars, size_t from, size_t to,
                  const std::function<double(int style, uint32_t codePoint)>& advance) {
  to = std::min(to, chars.size());
  // A surrogate pair cut by the range's ends is measured whole: its first
  // unit carries the pair's advance, or its own once it stands alone.
  if (from > 0 && from <= chars.size() && isHighSurrogate(chars[from - 1].code)) --from;
  if (to < chars.size() && isLowSurrogate(chars[to].code)) ++to;
  for (size_t i = from; i < to; ++i) {
    ParaChar& c = chars[i];
    if (isHighSurrogate(c.code) && i + 1 < chars.size() && isLowSurrogate(chars[i + 1].code)) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(c.code) - 0xd800) << 10) + (chars[i + 1].code - 0xdc00);
      c.advance = advance(c.style, cp);
      chars[i + 1].advance = 0;
      ++i;
      continue;
    }
    c.advance = isHardBreak(c.code) ? 0 : advance(c.style, c.code);
  }
}

void ParagraphHistory::startEdit() {
  if (editing_) return;
  editing_ = true;
  // Steps from this index on belong to the session, and endEdit folds them into one.
  sessionStart_ = undo_.size();
  redoKept_ = redo_.size();
}

void ParagraphHistory::record(ParagraphText before, ParagraphText after) {
  undo_.push_back({std::move(before), std::move(after)});
  // A new edit starts another branch, so steps undone earlier no longer lead on from the current
  // text.
  redo_.clear();
  redoKept_ = 0;
}

bool ParagraphHistory::endEdit(const ParagraphText& now) {
  if (!editing_) return false;
  editing_ = false;
  // Steps undone during the session are the application's nested ones: gone with it.
  redo_.resize(std::min(redo_.size(), redoKept_));
  if (undo_.size() <= sessionStart_) return false;
  ParagraphText before = std::move(undo_[sessionStart_].before);
  undo_.resize(sessionStart_);
  // A session that ends where it began leaves no undo step.
  if (before == now) return false;
  undo_.push_back({std::move(before), now});
  return true;
}

std::optional<ParagraphHistory::Step> ParagraphHistory::undo() {
  if (undo_.empty()) return std::nullopt;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  // Undoing past the session's start moves the start back, so endEdit still finds the first step
  // recorded afterwards.
  sessionStart_ = std::min(sessionStart_, undo_.size());
  redo_.push_back(step);
  return step;
}

std::optional<ParagraphHistory::Step> ParagraphHistory::redo() {
  if (redo_.empty()) return std::nullopt;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  // Redoing a step from before the session uses it up; it then sits among the session's undo steps
  // and is folded in with them.
  redoKept_ = std::min(redoKept_, redo_.size());
  undo_.push_back(step);
  return step;
}

}  // namespace zelk
