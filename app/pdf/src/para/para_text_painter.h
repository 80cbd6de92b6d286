#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pdf/src/para/para_backend.h"
#include "ui/painting/geometry.h"
#include "ui/painting/text_style.h"
#include "ui/services/text_editing.h"

namespace folivra {

// The text-painter face of a paragraph for its render object: it measures
// nothing, since the engine lays the paragraph out, and answers from the
// backend's mirror in view space. Code units come from the paragraph's
// editing value, which local edits may have moved ahead of the mirror.
class ParaTextPainter {
 public:
  using BackendSource = std::function<const ParaBackend&()>;
  using ValueSource = std::function<const ui::TextEditingValue&()>;

  // `backend` gives the paragraph's current backend and `value` its editing value.
  ParaTextPainter(BackendSource backend, ValueSource value);

  const std::u16string& text() const { return value_().text; }

  // Records the width bounds; nothing is laid out here.
  void layout(double minWidth = 0, double maxWidth = ui::kInfinity);
  void markNeedsLayout() { needsLayout_ = true; }
  bool needsLayout() const { return needsLayout_; }

  ui::Size size() const;
  double height() const;
  double minIntrinsicWidth() const;
  double preferredLineHeight() const;
  double computeDistanceToActualBaseline(ui::TextBaseline baseline) const;

  std::vector<TextBox> getBoxesForSelection(ui::TextSelection selection) const;
  TextPosition getPositionForOffset(ui::Offset viewPoint) const { return backend_().getPositionForOffset(viewPoint); }
  ui::TextRange getWordBoundary(TextPosition position) const { return backend_().getWordBoundary(position); }
  ui::TextRange getLineBoundary(TextPosition position) const { return backend_().getLineBoundary(position); }
  // The caret offset after (before) `offset`, stepping over a surrogate pair
  // as one; none at the end (start) of the text.
  std::optional<int> getOffsetAfter(int offset) const;
  std::optional<int> getOffsetBefore(int offset) const;

  // The top-left of the caret at `position`; (0, 0) when the mirror has no
  // box for it.
  ui::Offset getOffsetForCaret(TextPosition position, const ui::Rect& caretPrototype) const;
  // The caret's height at `position`; none when the mirror has no box for it.
  std::optional<double> getFullHeightForCaret(TextPosition position, const ui::Rect& caretPrototype) const;

 private:
  std::optional<ui::Rect> caretRect(TextPosition position) const;
  std::optional<ui::Rect> downstreamRect(int offset) const;
  std::optional<ui::Rect> upstreamRect(int offset) const;
  ui::Size viewSize() const;

  BackendSource backend_;
  ValueSource value_;
  bool needsLayout_ = true;
  double minWidth_ = 0;
  double maxWidth_ = ui::kInfinity;
};

}  // namespace folivra
