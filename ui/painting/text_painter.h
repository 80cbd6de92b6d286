#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"
#include "ui/services/text_editing.h"

namespace ui {

class Canvas;

// One laid-out line, in the painter's coordinates; offsets in UTF-16 units.
struct LineMetrics {
  int start = 0;
  int end = 0;
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double baseline = 0;  // from the top of the text
};

struct TextPainterOptions {
  TextAlign textAlign = TextAlign::start;
  TextDirection textDirection = TextDirection::ltr;
  std::optional<int> maxLines;
  // Replaces the end of the last line when the text needs more lines, or
  // when a line that may not wrap is wider than the width.
  std::optional<std::string> ellipsis;
  bool softWrap = true;
};

// Lays out and paints a text span: wrapping, alignment, direction, a line
// limit with an ellipsis, and the measures a layout needs.
class TextPainter {
 public:
  using Options = TextPainterOptions;

  TextPainter();
  explicit TextPainter(TextSpan text, Options options = {});
  ~TextPainter();
  TextPainter(TextPainter&&) noexcept;
  TextPainter& operator=(TextPainter&&) noexcept;

  void setText(TextSpan text);
  void setOptions(Options options);
  const TextSpan& text() const { return text_; }
  const Options& options() const { return options_; }

  // Lays out for a width between the two bounds; the painter's width is the
  // widest line clamped into them.
  void layout(double minWidth = 0, double maxWidth = kInfinity);

  Size size() const { return size_; }
  double width() const { return size_.width; }
  double height() const { return size_.height; }
  double minIntrinsicWidth() const;
  double maxIntrinsicWidth() const;
  bool didExceedMaxLines() const { return exceeded_; }
  int lineCount() const;
  // Distance from the top to the first line's baseline.
  double computeDistanceToActualBaseline(TextBaseline baseline) const;
  // The visible text after an ellipsis cut, for tests and accessibility.
  std::string visibleText() const;
  // How many laid-out glyphs no font has, after the fallback through the
  // system's fonts: each shows as an empty box.
  int missingGlyphCount() const;
  std::vector<LineMetrics> computeLineMetrics() const;

  // Caret and selection geometry for editing. Offsets count UTF-16 code
  // units of the text and are clamped into it.
  int getPositionForOffset(Offset position) const;
  // The character under `position` (the nearest one on its line), where a
  // caret position would name the boundary nearest to it.
  int getCharacterAt(Offset position) const;
  // The top of the caret placed before `offset`. Where a line wraps, the
  // offset ends one line and starts the next: upstream shows the caret at
  // the end of the first, downstream at the start of the second.
  Offset getOffsetForCaret(int offset, TextAffinity affinity = TextAffinity::downstream) const;
  // The caret position one character to the left (right) of `offset` as the
  // text is shown, whatever the direction of its runs; `offset` itself at
  // the edge.
  int getPositionBeside(int offset, bool rightward) const;
  // The boxes covering the text between the two offsets, one or more per line.
  std::vector<Rect> getBoxesForRange(int start, int end) const;
  // The height of a line of this text's root style.
  double preferredLineHeight() const;

  void paint(Canvas& canvas, Offset offset) const;

  struct Layout;
  struct Source;

 private:
  void relayout(const Source& source, const std::shared_ptr<Layout>& shaped, double width);

  TextSpan text_;
  Options options_;
  std::shared_ptr<const Layout> layout_;
  // The width bounds of the last layout, which stands until they or the text change.
  std::pair<double, double> laidOutBetween_;
  Size size_;
  bool exceeded_ = false;
  mutable std::optional<double> minIntrinsic_;
  mutable std::optional<double> maxIntrinsic_;
};

}  // namespace ui
