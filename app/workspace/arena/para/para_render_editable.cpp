/*
 * Draws the selection, a prompt highlight and the caret of a paragraph, and turns window points
 * into positions in its text. Changes to the paragraph or to a setter's value mark layout or paint
 * as stale; layout then measures the text, derives the caret prototype and the box size, and
 * places the two handle anchors. Painting reads those results, caches the selection rectangles and
 * records the last caret, which a Shift tap later uses as its starting point. Gesture calls are
 * converted to local coordinates and passed to the editing core, whose selection reports come back
 * through one callback. A floating cursor, while on, replaces the normal caret and selection.
 */
#include "workspace/arena/para/para_render_editable.h"

#include <algorithm>
#include <cmath>

#include "ui/painting/canvas.h"
#include "ui/services/hardware_keyboard.h"

namespace folivra {

namespace {

// The caret stands this far inside its line at the top and at the bottom.
constexpr double kCaretHeightOffset = 2;
// How far the floating cursor may go beyond the text on each side.
constexpr double kFloatingCursorMarginLeft = 4;
constexpr double kFloatingCursorMarginTop = 4;
constexpr double kFloatingCursorMarginRight = 4;
constexpr double kFloatingCursorMarginBottom = 5;
// The floating caret is a little larger than the caret, and rounded.
constexpr double kFloatingCaretGrowthX = 0.5;
// Growth applies on each side: with the 2-wide prototype the floating caret is 3 wide, and it
// stands 2 taller than the prototype.
constexpr double kFloatingCaretGrowthY = 1.0;
constexpr double kFloatingCaretRadius = 1.0;
constexpr double kFloatingCaretOpacity = 0.75;
// The ends of a selection count as visible this far outside the box.
constexpr double kViewportSlack = 0.5;

// Gives a at t = 0 and b at t = 1; t is not clamped, so values outside that range extrapolate.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

// The painter gets two functions instead of values, so it reads the paragraph's current backend
// and text whenever it asks. They capture the paragraph by reference, so it must outlive this box.
ParaRenderEditable::ParaRenderEditable(Para& para)
    : para_(para),
      painter_([&para]() -> const ParaBackend& { return para.backend(); },
               [&para]() -> const ui::TextEditingValue& { return para.value(); }),
      core_(para, painter_),
      startHandleAnchor_(std::make_unique<ui::RenderLeader>(nullptr)),
      endHandleAnchor_(std::make_unique<ui::RenderLeader>(nullptr)) {
  // The callback member is looked up at call time, so it can be set or replaced later without
  // wiring the core again.
  core_.setOnSelectionChanged([this](ui::TextSelection selection, std::optional<Cause> cause) {
    if (onSelectionChanged_) onSelectionChanged_(selection, *this, cause);
  });
  // The unique pointers own the anchors; adopting them makes them children in the render tree,
  // which the destructor has to undo.
  adoptChild(*startHandleAnchor_);
  adoptChild(*endHandleAnchor_);
  paraListener_ = para_.addListener([this] { handleParaChanged(); });
}

ParaRenderEditable::~ParaRenderEditable() {
  // Both listeners capture this box, so they must go before it does: the paragraph and the blink
  // notifier can live longer.
  para_.removeListener(paraListener_);
  if (showCursor_) showCursor_->removeListener(showCursorListener_);
  dropChild(*startHandleAnchor_);
  dropChild(*endHandleAnchor_);
}

void ParaRenderEditable::visitChildren(const std::function<void(ui::RenderObject&)>& visitor) const {
  visitor(*startHandleAnchor_);
  visitor(*endHandleAnchor_);
}

// The selection rectangles come from the painter's measurements, so both are discarded together
// before the box asks for a new layout.
void ParaRenderEditable::handleParaChanged() {
  painter_.markNeedsLayout();
  invalidateSelectionBoxes();
  markNeedsLayout();
}

// --- Configuration ---

void ParaRenderEditable::setCursorColor(ui::Color color) {
  if (color == cursorColor_) return;
  cursorColor_ = color;
  markNeedsPaint();
}

void ParaRenderEditable::setCursorRadius(std::optional<ui::Radius> radius) {
  if (radius == cursorRadius_) return;
  cursorRadius_ = radius;
  markNeedsPaint();
}

void ParaRenderEditable::setCursorOffset(std::optional<ui::Offset> offset) {
  if (offset == cursorOffset_) return;
  cursorOffset_ = offset;
  markNeedsLayout();
}

void ParaRenderEditable::setShowCursor(std::shared_ptr<ui::ValueListenable<bool>> showCursor) {
  if (showCursor == showCursor_) return;
  // The old listener must be removed while its id is still held, since the id is overwritten
  // below. A null notifier is accepted and leaves the normal caret hidden.
  if (showCursor_) showCursor_->removeListener(showCursorListener_);
  showCursor_ = std::move(showCursor);
  if (showCursor_) showCursorListener_ = showCursor_->addListener([this] { markNeedsPaint(); });
  markNeedsPaint();
}

void ParaRenderEditable::setHasFocus(bool hasFocus) {
  if (hasFocus == core_.hasFocus()) return;
  // The flag lives in the core, so the check above compares with the core's value and no copy is
  // kept here.
  core_.setHasFocus(hasFocus);
  markNeedsPaint();
}

void ParaRenderEditable::setSelectionColor(ui::Color color) {
  if (color == selectionColor_) return;
  selectionColor_ = color;
  markNeedsPaint();
}

void ParaRenderEditable::setSelection(ui::TextSelection selection) {
  if (selection == selection_) return;
  selection_ = selection;
  // The cached rectangles belong to the previous selection and would be painted again if kept.
  invalidateSelectionBoxes();
  // The handle anchors move with the selection; they are placed at layout,
  // which measures nothing here.
  markNeedsLayout();
}

void ParaRenderEditable::setStartHandleLayerLink(std::shared_ptr<ui::LayerLink> link) {
  if (link == startHandleLink_) return;
  startHandleLink_ = std::move(link);
  // The link reaches its anchor in placeHandleAnchors, which runs at layout, so a repaint alone
  // would not apply it.
  markNeedsLayout();
}

void ParaRenderEditable::setEndHandleLayerLink(std::shared_ptr<ui::LayerLink> link) {
  if (link == endHandleLink_) return;
  endHandleLink_ = std::move(link);
  markNeedsLayout();
}

void ParaRenderEditable::setPromptRectColor(std::optional<ui::Color> color) {
  // This comes before the equality test so that a range set while there was no colour is dropped
  // as well.
  if (!color) promptRectRange_ = ui::TextRange::empty();
  if (color == promptRectColor_) return;
  promptRectColor_ = color;
  markNeedsPaint();
}

void ParaRenderEditable::setPromptRectRange(ui::TextRange range) {
  if (range == promptRectRange_) return;
  promptRectRange_ = range;
  markNeedsPaint();
}

void ParaRenderEditable::setDevicePixelRatio(double ratio) {
  if (ratio == devicePixelRatio_) return;
  // The ratio must be above zero, because snapToPhysicalPixel divides by it.
  devicePixelRatio_ = ratio;
  painter_.markNeedsLayout();
  markNeedsLayout();
}

// --- Layout ---

void ParaRenderEditable::performLayout() {
  const ui::BoxConstraints& c = constraints();
  // The text is measured first, as the size below is taken from it. The anchors come last because
  // they are clamped to the new size.
  painter_.layout(c.minWidth, c.maxWidth);
  // With a line height of 20 the prototype starts at 2 and is 16 high.
  core_.setCaretPrototype(
      ui::Rect::fromLTWH(0, kCaretHeightOffset, kCursorWidth, preferredLineHeight() - 2 * kCaretHeightOffset));
  invalidateSelectionBoxes();
  // The caret's width and one more unit are added to the text's: text 100 wide asks for 103,
  // before the constraints apply.
  setSize(c.constrain(ui::Size{painter_.size().width + kCursorWidth + 1, painter_.height()}));
  placeHandleAnchors();
}

void ParaRenderEditable::placeHandleAnchors() {
  startHandleAnchor_->setLink(startHandleLink_);
  // A collapsed or invalid selection has no second end, so the end anchor loses its link and a
  // handle has nothing to follow there.
  const bool range = selection_.isValid() && !selection_.isCollapsed();
  endHandleAnchor_->setLink(range ? endHandleLink_ : nullptr);
  startHandleAnchor_->layout(ui::BoxConstraints::tight(ui::Size{}));
  endHandleAnchor_->layout(ui::BoxConstraints::tight(ui::Size{}));
  if (!selection_.isValid()) return;
  const std::vector<TextSelectionPoint> ends = getEndpointsForSelection(selection_);
  const ui::Rect box = ui::Rect::fromOffsetSize({}, size());
  // Endpoints lie at the bottom of a line and can fall outside the box; in a box 20 high a point
  // at y = 24 is moved to 20.
  auto inBox = [&box](ui::Offset p) {
    return ui::Offset{std::clamp(p.dx, box.left, box.right), std::clamp(p.dy, box.top, box.bottom)};
  };
  // There is at least one endpoint, so front() is valid. A range that yields no boxes gives a
  // single point, and the end anchor then keeps its earlier offset.
  startHandleAnchor_->parentDataAs<ui::BoxParentData>().offset = inBox(ends.front().point);
  if (ends.size() > 1) endHandleAnchor_->parentDataAs<ui::BoxParentData>().offset = inBox(ends.back().point);
}

double ParaRenderEditable::computeMinIntrinsicWidth(double) const { return painter_.minIntrinsicWidth(); }

double ParaRenderEditable::computeMaxIntrinsicWidth(double) const {
  return painter_.minIntrinsicWidth() + kCursorWidth;
}

std::optional<double> ParaRenderEditable::computeDistanceToActualBaseline(ui::TextBaseline baseline) const {
  return painter_.computeDistanceToActualBaseline(baseline);
}

// --- Geometry ---

std::vector<TextSelectionPoint> ParaRenderEditable::getEndpointsForSelection(ui::TextSelection selection) const {
  // A range gives the bottom-left of its first box and the bottom-right of its last. When it has
  // no boxes it falls through to the single caret point below.
  if (!selection.isCollapsed()) {
    const std::vector<TextBox> boxes = painter_.getBoxesForSelection(selection);
    if (!boxes.empty()) {
      const TextBox& first = boxes.front();
      const TextBox& last = boxes.back();
      return {{{first.rect.left, first.rect.bottom}, first.direction},
              {{last.rect.right, last.rect.bottom}, last.direction}};
    }
  }
  // One point stands for the caret, a preferred line height below its top. It has no direction,
  // which tells it apart from the ends of a range.
  const ui::Offset caret =
      painter_.getOffsetForCaret({selection.extentOffset, selection.affinity}, core_.caretPrototype());
  return {{caret + ui::Offset{0, preferredLineHeight()}, std::nullopt}};
}

// Uses the preferred line height, unlike caretRectFor, which takes the full height at the position
// where the painter knows it.
ui::Rect ParaRenderEditable::getLocalRectForCaret(TextPosition position) const {
  const ui::Offset caret = painter_.getOffsetForCaret(position, core_.caretPrototype());
  ui::Rect rect = ui::Rect::fromLTWH(caret.dx, caret.dy, kCursorWidth, preferredLineHeight());
  if (cursorOffset_) rect = rect.shift(*cursorOffset_);
  return snapToPhysicalPixel(rect);
}

std::optional<ui::Rect> ParaRenderEditable::getRectForComposingRange(ui::TextRange range) const {
  if (!range.isValid() || range.isCollapsed()) return std::nullopt;
  const std::vector<TextBox> boxes = painter_.getBoxesForSelection({range.start, range.end});
  if (boxes.empty()) return std::nullopt;
  // Starting from the first box instead of an empty rectangle keeps the origin out of the union.
  ui::Rect united = boxes.front().rect;
  for (const TextBox& box : boxes) united = united.expandToInclude(box.rect);
  return united;
}

TextPosition ParaRenderEditable::getPositionForPoint(ui::Offset global) const {
  return painter_.getPositionForOffset(globalToLocal(global));
}

ui::Rect ParaRenderEditable::snapToPhysicalPixel(const ui::Rect& rect) const {
  // The grid is that of the window, so the corner is rounded in global coordinates and only the
  // difference is applied to the local rectangle. At ratio 2 a pixel is 0.5: 10.3 rounds to 10.5,
  // a shift of 0.2. The size stays as it was.
  const ui::Offset global = localToGlobal(rect.topLeft());
  const double pixel = 1 / devicePixelRatio_;
  // Infinite or NaN coordinates have no pixel to go to.
  auto shift = [pixel](double v) { return std::isfinite(v) ? std::round(v / pixel) * pixel - v : 0.0; };
  return rect.shift({shift(global.dx), shift(global.dy)});
}

ui::Rect ParaRenderEditable::caretRectFor(TextPosition position) const {
  const ui::Rect& prototype = core_.caretPrototype();
  ui::Rect rect = prototype.shift(painter_.getOffsetForCaret(position, prototype));
  if (cursorOffset_) rect = rect.shift(*cursorOffset_);
  // The prototype already starts 2 below the line's top. Subtracting that again lets the full
  // height begin at the top: for a caret offset of y = 40 the rectangle goes from 42 back to 40.
  // Without a full height the inset stays.
  if (std::optional<double> height = painter_.getFullHeightForCaret(position, prototype))
    rect = ui::Rect::fromLTWH(rect.left, rect.top - kCaretHeightOffset, rect.width(), *height);
  return snapToPhysicalPixel(rect);
}

// --- Painting ---

const std::vector<ui::Rect>& ParaRenderEditable::selectionBoxes() {
  // Measured at the first paint that needs them and kept until the selection, the paragraph or the
  // layout changes.
  if (!selectionBoxes_) {
    selectionBoxes_.emplace();
    for (const TextBox& box : painter_.getBoxesForSelection(selection_)) selectionBoxes_->push_back(box.rect);
  }
  return *selectionBoxes_;
}

void ParaRenderEditable::paint(ui::PaintingContext& context, ui::Offset offset) {
  ui::Canvas& canvas = context.canvas();
  bool showCaret = false;
  bool showSelection = false;
  // While the floating cursor is on, or without a valid selection, the two viewport notifiers keep
  // their last values.
  if (!floatingCursorOn_ && selection_.isValid()) {
    showCaret = selection_.isCollapsed() && isShowingCursor();
    showSelection = !selection_.isCollapsed();
    const ui::Rect visible = ui::Rect::fromOffsetSize({}, size()).inflate(kViewportSlack);
    const ui::Rect& prototype = core_.caretPrototype();
    // Tests the caret's top-left point, not its whole rectangle, so an end counts as visible even
    // if the lower part of its caret is outside.
    auto inView = [&](int offsetInText) {
      const ui::Offset caret = painter_.getOffsetForCaret({offsetInText, ui::TextAffinity::downstream}, prototype);
      return caret.dx >= visible.left && caret.dx <= visible.right && caret.dy >= visible.top &&
             caret.dy <= visible.bottom;
    };
    selectionStartInViewport_.setValue(inView(selection_.start()));
    selectionEndInViewport_.setValue(inView(selection_.end()));
  }
  // The painting order matters: selection, then prompt rectangle, then caret, so that the caret
  // stays on top.
  if (showSelection) {
    for (const ui::Rect& box : selectionBoxes()) canvas.drawRect(box.shift(offset), ui::Paint{.color = selectionColor_});
  }
  if (promptRectColor_ && promptRectRange_.isValid() && !promptRectRange_.isCollapsed()) {
    for (const TextBox& box : painter_.getBoxesForSelection({promptRectRange_.start, promptRectRange_.end}))
      canvas.drawRect(box.rect.shift(offset), ui::Paint{.color = *promptRectColor_});
  }
  if (showCaret) paintCaret(canvas, offset, {selection_.extentOffset, selection_.affinity}, cursorColor_);
  if (floatingCursorOn_) {
    // The grey caret marks the text position during the drag. Once a reset value is present, only
    // the floating caret is drawn.
    if (!resetFloatingCursorAnimationValue_)
      paintCaret(canvas, offset, floatingCursorTextPosition_, kFloatingCursorCaretColor);
    paintFloatingCaret(canvas, offset);
  }
}

void ParaRenderEditable::paintCaret(ui::Canvas& canvas, ui::Offset offset, TextPosition position, ui::Color color) {
  const ui::Rect caret = caretRectFor(position);
  const ui::Paint paint{.color = color};
  if (cursorRadius_)
    canvas.drawRRect(ui::RRect::fromRectAndRadius(caret.shift(offset), *cursorRadius_), paint);
  else
    canvas.drawRect(caret.shift(offset), paint);
  // The local rectangle is compared, without the paint offset, so moving the box by whole pixels
  // does not count as a caret change. The callback runs during painting.
  if (caret != lastCaretRect_) {
    lastCaretRect_ = caret;
    if (onCaretChanged_) onCaretChanged_(caret);
  }
}

void ParaRenderEditable::paintFloatingCaret(ui::Canvas& canvas, ui::Offset offset) {
  // No reset value means t = 0, the fully grown caret; at t = 1 it has the prototype's size. A 2
  // by 16 prototype gives 3 by 18 at 0 and 2.5 by 17 at 0.5.
  const double t = resetFloatingCursorAnimationValue_.value_or(0);
  const double growX = lerp(kFloatingCaretGrowthX, 0, t);
  const double growY = lerp(kFloatingCaretGrowthY, 0, t);
  const ui::Rect& p = core_.caretPrototype();
  const ui::Rect caret =
      ui::Rect::fromLTRB(p.left - growX, p.top - growY, p.right + growX, p.bottom + growY)
          .shift(offset + floatingCursorOffset_);
  canvas.drawRRect(ui::RRect::fromRectAndRadius(caret, ui::Radius::circular(kFloatingCaretRadius)),
                   ui::Paint{.color = cursorColor_.withOpacity(kFloatingCaretOpacity)});
}

// --- Floating cursor ---

ui::Offset ParaRenderEditable::calculateBoundedFloatingCursorOffset(ui::Offset raw) {
  const double top = -kFloatingCursorMarginTop;
  // The limit applies to the caret's top, so one line is taken off: text 100 high with lines of 20
  // gives 85.
  const double bottom = painter_.height() - preferredLineHeight() + kFloatingCursorMarginBottom;
  const double left = -kFloatingCursorMarginLeft;
  const double right = painter_.size().width + kFloatingCursorMarginRight;
  // The first call of a drag has no previous offset, so its delta is zero and it can neither set
  // nor use an edge flag.
  const ui::Offset delta = previousOffset_ ? raw - *previousOffset_ : ui::Offset{};
  // Back from beyond an edge: the cursor moves again at once instead of
  // waiting for the raw offset to cover the distance it went out.
  if (resetOriginOnLeft_ && delta.dx > 0) {
    // Picks the origin that puts x exactly on the edge. With left = -4, raw going from 0 to -10 is
    // held at -4 and sets the flag; coming back to -7 makes the origin -3 and x = -4, and raw -5
    // then gives -2.
    relativeOrigin_.dx = raw.dx - left;
    resetOriginOnLeft_ = false;
  } else if (resetOriginOnRight_ && delta.dx < 0) {
    relativeOrigin_.dx = raw.dx - right;
    resetOriginOnRight_ = false;
  }
  // The vertical axis is handled apart from the horizontal one, so a diagonal move can reset both
  // origins in one call.
  if (resetOriginOnTop_ && delta.dy > 0) {
    relativeOrigin_.dy = raw.dy - top;
    resetOriginOnTop_ = false;
  } else if (resetOriginOnBottom_ && delta.dy < 0) {
    relativeOrigin_.dy = raw.dy - bottom;
    resetOriginOnBottom_ = false;
  }
  const double x = raw.dx - relativeOrigin_.dx;
  const double y = raw.dy - relativeOrigin_.dy;
  // The flag is set only while still moving outwards; the next inward step uses it up.
  if (x < left && delta.dx < 0)
    resetOriginOnLeft_ = true;
  else if (x > right && delta.dx > 0)
    resetOriginOnRight_ = true;
  if (y < top && delta.dy < 0)
    resetOriginOnTop_ = true;
  else if (y > bottom && delta.dy > 0)
    resetOriginOnBottom_ = true;
  previousOffset_ = raw;
  // std::clamp requires the lower bound not to exceed the upper one, which max ensures even when
  // the text is much shorter than a line.
  return {std::clamp(x, left, std::max(left, right)), std::clamp(y, top, std::max(top, bottom))};
}

void ParaRenderEditable::setFloatingCursor(FloatingCursorDragState state, ui::Offset boundedOffset,
                                           TextPosition lastTextPosition, std::optional<double> resetLerpValue) {
  // A new drag starts from a clean origin; otherwise it would inherit the shift and edge flags of
  // the one before.
  if (state == FloatingCursorDragState::start) {
    relativeOrigin_ = {};
    previousOffset_.reset();
    resetOriginOnLeft_ = resetOriginOnRight_ = resetOriginOnTop_ = resetOriginOnBottom_ = false;
  }
  floatingCursorOn_ = state != FloatingCursorDragState::end;
  resetFloatingCursorAnimationValue_ = resetLerpValue;
  // On end the offset and position keep their old values, which painting ignores while the cursor
  // is off.
  if (floatingCursorOn_) {
    floatingCursorOffset_ = boundedOffset;
    floatingCursorTextPosition_ = lastTextPosition;
  }
  markNeedsPaint();
}

// --- Selection at window points ---

void ParaRenderEditable::selectPosition(Cause cause) {
  if (!lastTapDownPosition_) return;
  const ui::HardwareKeyboard& keyboard = ui::HardwareKeyboard::instance();
  // Exactly one key may be down, so Shift with another key, or both Shift keys together, gives a
  // plain caret.
  const bool shiftAlone = keyboard.logicalKeysPressed().size() == 1 && keyboard.isShiftPressed();
  // The last caret is already in local coordinates, so only the tap point is converted. Its centre
  // lies well inside the line, away from the neighbouring ones.
  if (shiftAlone && lastCaretRect_)
    return core_.selectPositionAt(lastCaretRect_->center(), globalToLocal(*lastTapDownPosition_), cause);
  core_.selectPositionAt(globalToLocal(*lastTapDownPosition_), std::nullopt, cause);
}

void ParaRenderEditable::selectPositionAt(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause) {
  // Stays empty when there is no second point, so the core can tell a single point from a range.
  std::optional<ui::Offset> localTo;
  if (to) localTo = globalToLocal(*to);
  core_.selectPositionAt(globalToLocal(from), localTo, cause);
}

void ParaRenderEditable::selectWord(Cause cause) {
  // The point is passed on in window coordinates, because selectWordsInRange does the conversion;
  // converting here too would shift it twice.
  if (lastTapDownPosition_) selectWordsInRange(*lastTapDownPosition_, std::nullopt, cause);
}

void ParaRenderEditable::selectWordsInRange(ui::Offset from, std::optional<ui::Offset> to,
                                            std::optional<Cause> cause) {
  std::optional<ui::Offset> localTo;
  if (to) localTo = globalToLocal(*to);
  core_.selectWordsInRange(globalToLocal(from), localTo, cause);
}

void ParaRenderEditable::selectWordEdge(Cause cause) {
  // This goes straight to the core, so the conversion happens here. Without an earlier tap-down
  // nothing is selected.
  if (lastTapDownPosition_) core_.selectWordEdgeAt(globalToLocal(*lastTapDownPosition_), cause);
}

}  // namespace folivra
