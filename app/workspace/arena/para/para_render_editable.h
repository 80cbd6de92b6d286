#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/src/para/para.h"
#include "pdf/src/para/para_text_painter.h"
#include "ui/foundation/change_notifier.h"
#include "ui/painting/color.h"
#include "ui/rendering/layer_link.h"
#include "ui/rendering/render_box.h"
#include "workspace/arena/para/para_editing_core.h"

namespace folivra {

// A point at an end of a selection, where a selection handle is anchored.
struct TextSelectionPoint {
  ui::Offset point;
  std::optional<ui::TextDirection> direction;
  friend bool operator==(const TextSelectionPoint&, const TextSelectionPoint&) = default;
};

// The stages of the input method's floating cursor.
enum class FloatingCursorDragState { start, update, end };

// The box of a paragraph being edited, laid over its content text block
// with its origin at the block's top-left in view space. The engine's frame
// below shows the glyphs: this box paints only the selection, the input
// method's prompt rectangle and the caret, anchors the selection handles
// and maps points to text positions. It listens to the paragraph (layout)
// and to the caret blink (paint) for its whole life: the toolkit's render
// objects have no attach hook, and marks made while out of a tree are only
// queued once it is in one. Its selection and editing operations
// (the core's, at window points for the gestures) never change the
// paragraph: they hand the next value to the editable text state.
class ParaRenderEditable : public ui::RenderBox {
 public:
  using Cause = ui::SelectionChangedCause;
  using SelectionChanged = std::function<void(ui::TextSelection, ParaRenderEditable&, std::optional<Cause>)>;
  using CaretChanged = std::function<void(const ui::Rect&)>;

  static constexpr double kCursorWidth = 2;
  // The colour of the caret while the floating cursor is shown.
  static constexpr ui::Color kFloatingCursorCaretColor{0xFF999999};

  explicit ParaRenderEditable(Para& para);
  ~ParaRenderEditable() override;

  // --- Configuration: each repaints, or lays out again, only on change ---

  Para& para() const { return para_; }
  ui::Color cursorColor() const { return cursorColor_; }
  void setCursorColor(ui::Color color);
  std::optional<ui::Radius> cursorRadius() const { return cursorRadius_; }
  void setCursorRadius(std::optional<ui::Radius> radius);
  std::optional<ui::Offset> cursorOffset() const { return cursorOffset_; }
  void setCursorOffset(std::optional<ui::Offset> offset);
  // The caret blink: repainted on every change while in a tree.
  void setShowCursor(std::shared_ptr<ui::ValueListenable<bool>> showCursor);
  bool hasFocus() const { return core_.hasFocus(); }
  void setHasFocus(bool hasFocus);
  ui::Color selectionColor() const { return selectionColor_; }
  void setSelectionColor(ui::Color color);
  ui::TextSelection selection() const { return selection_; }
  void setSelection(ui::TextSelection selection);
  void setStartHandleLayerLink(std::shared_ptr<ui::LayerLink> link);
  void setEndHandleLayerLink(std::shared_ptr<ui::LayerLink> link);
  // No colour clears the range too.
  void setPromptRectColor(std::optional<ui::Color> color);
  void setPromptRectRange(ui::TextRange range);
  double devicePixelRatio() const { return devicePixelRatio_; }
  void setDevicePixelRatio(double ratio);
  void setOnSelectionChanged(SelectionChanged callback) { onSelectionChanged_ = std::move(callback); }
  void setOnCaretChanged(CaretChanged callback) { onCaretChanged_ = std::move(callback); }
  // The editable text state's entry for the values the operations build.
  void setOnValueChanged(ParaEditingCore::ValueChanged callback) { core_.setOnValueChanged(std::move(callback)); }

  // --- Geometry, in this box's coordinates ---

  const ParaTextPainter& textPainter() const { return painter_; }
  ParaEditingCore& core() { return core_; }
  double preferredLineHeight() const { return para_.getPreferredLineHeight(); }
  const ui::Rect& caretPrototype() const { return core_.caretPrototype(); }
  std::vector<TextSelectionPoint> getEndpointsForSelection(ui::TextSelection selection) const;
  ui::Rect getLocalRectForCaret(TextPosition position) const;
  std::optional<ui::Rect> getRectForComposingRange(ui::TextRange range) const;
  TextPosition getPositionForPoint(ui::Offset global) const;
  // The last caret painted, pixel-snapped; none before the first.
  std::optional<ui::Rect> lastCaretRect() const { return lastCaretRect_; }
  // Whether each end of the selection was inside the box when last painted.
  ui::ValueNotifier<bool>& selectionStartInViewport() { return selectionStartInViewport_; }
  ui::ValueNotifier<bool>& selectionEndInViewport() { return selectionEndInViewport_; }

  // --- Floating cursor of the input method ---

  ui::Offset calculateBoundedFloatingCursorOffset(ui::Offset rawCursorOffset);
  void setFloatingCursor(FloatingCursorDragState state, ui::Offset boundedOffset, TextPosition lastTextPosition,
                         std::optional<double> resetLerpValue = std::nullopt);
  bool floatingCursorOn() const { return floatingCursorOn_; }

  // --- Selection at window points, from the gestures ---

  void handleTapDown(ui::Offset globalPosition) { lastTapDownPosition_ = globalPosition; }
  // The caret at the tap-down point; with Shift alone held, the range from
  // the last caret painted to it.
  void selectPosition(Cause cause = Cause::tap);
  void selectPositionAt(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause);
  void selectWord(Cause cause);
  void handleLongPress() { selectWord(Cause::longPress); }
  void selectWordsInRange(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause);
  void selectWordEdge(Cause cause = Cause::tap);
  void selectAll(Cause cause = Cause::keyboard) { core_.selectAll(cause); }

  // --- Semantics: read and invoked by the view ---

  ParaSemantics semantics() const { return core_.semantics(); }
  void performSemanticsAction(ParaSemanticsAction action, bool extend = false, ui::TextSelection selection = {}) {
    core_.performSemanticsAction(action, extend, selection);
  }

  void visitChildren(const std::function<void(ui::RenderObject&)>& visitor) const override;
  const char* debugName() const override { return "ParaRenderEditable"; }

 protected:
  void performLayout() override;
  void paint(ui::PaintingContext& context, ui::Offset offset) override;
  bool hitTestSelf(ui::Offset) override { return true; }
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double) const override { return painter_.height(); }
  double computeMaxIntrinsicHeight(double) const override { return painter_.height(); }
  std::optional<double> computeDistanceToActualBaseline(ui::TextBaseline baseline) const override;

 private:
  void handleParaChanged();
  void invalidateSelectionBoxes() { selectionBoxes_.reset(); }
  const std::vector<ui::Rect>& selectionBoxes();
  // The caret rect at `position` as painted: full height where known, then
  // on the device pixel grid.
  ui::Rect caretRectFor(TextPosition position) const;
  // Shifts `rect` so that its top-left in the window lies on a device pixel.
  ui::Rect snapToPhysicalPixel(const ui::Rect& rect) const;
  void paintCaret(ui::Canvas& canvas, ui::Offset offset, TextPosition position, ui::Color color);
  void paintFloatingCaret(ui::Canvas& canvas, ui::Offset offset);
  void placeHandleAnchors();
  bool isShowingCursor() const { return showCursor_ && showCursor_->value(); }

  Para& para_;
  ParaTextPainter painter_;
  ParaEditingCore core_;
  ui::ListenerId paraListener_{};
  std::shared_ptr<ui::ValueListenable<bool>> showCursor_;
  ui::ListenerId showCursorListener_{};

  ui::Color cursorColor_{0xFF000000};
  std::optional<ui::Radius> cursorRadius_;
  std::optional<ui::Offset> cursorOffset_;
  ui::Color selectionColor_{0x663069FE};
  ui::TextSelection selection_ = ui::TextSelection::collapsed(-1);
  std::optional<ui::Color> promptRectColor_;
  ui::TextRange promptRectRange_;
  double devicePixelRatio_ = 1;
  SelectionChanged onSelectionChanged_;
  CaretChanged onCaretChanged_;

  std::optional<std::vector<ui::Rect>> selectionBoxes_;
  std::optional<ui::Rect> lastCaretRect_;
  std::optional<ui::Offset> lastTapDownPosition_;
  ui::ValueNotifier<bool> selectionStartInViewport_{true};
  ui::ValueNotifier<bool> selectionEndInViewport_{true};
  // Zero-sized leaders at the selection's ends, which the handles follow.
  std::unique_ptr<ui::RenderLeader> startHandleAnchor_;
  std::unique_ptr<ui::RenderLeader> endHandleAnchor_;
  std::shared_ptr<ui::LayerLink> startHandleLink_;
  std::shared_ptr<ui::LayerLink> endHandleLink_;

  bool floatingCursorOn_ = false;
  ui::Offset floatingCursorOffset_;
  TextPosition floatingCursorTextPosition_;
  std::optional<double> resetFloatingCursorAnimationValue_;
  // The bounded floating cursor follows the raw offset from a movable
  // origin, reset when the raw offset comes back from beyond an edge.
  ui::Offset relativeOrigin_;
  std::optional<ui::Offset> previousOffset_;
  bool resetOriginOnLeft_ = false;
  bool resetOriginOnRight_ = false;
  bool resetOriginOnTop_ = false;
  bool resetOriginOnBottom_ = false;
};

}  // namespace folivra
