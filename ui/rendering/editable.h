#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/foundation/change_notifier.h"
#include "ui/painting/text_painter.h"
#include "ui/rendering/render_box.h"
#include "ui/services/text_editing.h"

namespace ui {

// What an editable text box shows; set by its widget on every build.
struct EditableConfiguration {
  TextEditingValue value;
  TextStyle style;
  // Shown while the text is empty.
  std::string hintText;
  TextStyle hintStyle;
  TextAlign textAlign = TextAlign::start;
  TextDirection textDirection = TextDirection::ltr;
  // One line scrolls sideways and never wraps; more lines wrap. The box is
  // as high as its text, between minLines and maxLines (no limit when unset).
  std::optional<int> maxLines = 1;
  int minLines = 1;
  // Within a bounded width the box takes all of it, so that alignment has
  // room to act; otherwise it is as wide as its text, like a label.
  bool fillsWidth = true;
  // Every character shows as "•"; the text itself never reaches the painter.
  bool obscureText = false;
  bool hasFocus = false;
  Color cursorColor = Colors::black;
  double cursorWidth = 2;
  Color selectionColor{0x663069FE};
  friend bool operator==(const EditableConfiguration&, const EditableConfiguration&) = default;
};

// The box of an editable text: lays out its text (or hint), paints the
// selection, the text and the blinking caret, and answers the geometry
// questions of editing (caret and composing rectangles, the offset under a
// point, the lines above and below). All offsets are UTF-16 code units of
// the value's text, and all geometry is in the box's coordinates.
class RenderEditable : public RenderBox {
 public:
  explicit RenderEditable(EditableConfiguration configuration);
  ~RenderEditable() override;

  void configure(EditableConfiguration configuration);
  const EditableConfiguration& configuration() const { return config_; }
  // The caret shows while this says true (and the box has focus and a caret).
  void setShowCursor(std::shared_ptr<ValueListenable<bool>> showCursor);

  double preferredLineHeight() const { return painter_.preferredLineHeight(); }
  // Where a line wraps, upstream is the end of the first line (see
  // TextPainter::getOffsetForCaret).
  Rect caretRectFor(int offset, TextAffinity affinity = TextAffinity::downstream) const;
  // The union of the boxes of the range; nothing for an invalid or empty range.
  std::optional<Rect> rectForRange(TextRange range) const;
  std::vector<Rect> selectionBoxes() const;
  // The caret position nearest to a point.
  int positionForPoint(Offset local) const;
  // The character under a point: what a double click takes the word of.
  int characterAtPoint(Offset local) const;
  // The caret position one character to the left (right) as shown.
  int positionBeside(int offset, bool rightward) const;
  // The offset straight above (below) `offset`, or `offset` itself on the
  // first (last) line.
  int positionAbove(int offset, TextAffinity affinity = TextAffinity::downstream) const;
  int positionBelow(int offset, TextAffinity affinity = TextAffinity::downstream) const;
  Offset scrollOffset() const { return scroll_; }
  // A field of more lines whose text is taller than the box scrolls it by
  // the wheel: whether `dy` would move the text at all (not at the end that
  // way), and the move itself, kept within the text. The text follows the
  // caret again once the value or the size changes.
  bool canScrollBy(double dy) const;
  void scrollBy(double dy);
  // The laid-out line that holds `offset`, without its line break. Where a
  // line wraps, upstream gives the line that ends at `offset`.
  TextRange lineAt(int offset, TextAffinity affinity = TextAffinity::downstream) const;
  // What the painter was given, for tests: never the text of an obscured field.
  std::string displayedText() const { return painter_.text().toPlainText(); }
  // The painter's text, for tests: the text being composed is a span of its own.
  const TextSpan& displayedSpan() const { return painter_.text(); }
  // The hint as laid out, for tests.
  const TextPainter& hintPainter() const { return hintPainter_; }
  bool isCaretShown() const;

  const char* debugName() const override { return "RenderEditable"; }

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestSelf(Offset) override { return true; }
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override { return computeMinIntrinsicHeight(width); }
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  void updatePainters();
  double heightFor(double textHeight) const;
  // The furthest the text can be moved either way.
  Offset scrollLimit() const;
  // Keeps the scroll within the text and, when `followCaret`, moves the
  // text as little as possible to bring the caret into view.
  void keepCaretInView(bool followCaret);

  EditableConfiguration config_;
  TextPainter painter_;
  TextPainter hintPainter_;
  std::shared_ptr<ValueListenable<bool>> showCursor_;
  ListenerId showCursorListener_{};
  // How far the text is moved left (one line) or up (more lines) so that
  // the caret stays in view.
  Offset scroll_;
  // The value changed since the last layout.
  bool valueChanged_ = true;
};

}  // namespace ui
