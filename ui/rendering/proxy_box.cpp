/*
 * Gives single-child boxes their layout, painting and hit testing: each box alters one step, such
 * as constraints, offset, canvas state or transform, and leaves the rest to RenderProxyBox.
 * Configuration arrives through setters that mark layout when the size may change, or paint when
 * only the drawing does. Layout runs first, as painting, hit testing and the transforms read the
 * sizes and child offsets it stored. A box that draws its child through a matrix uses the same
 * matrix for hit tests and coordinate mapping, so the three must change together.
 */
#include "ui/rendering/proxy_box.h"

#include <cmath>

namespace ui {

void RenderConstrainedBox::setAdditionalConstraints(const BoxConstraints& c) {
  if (c == additional_) return;
  additional_ = c;
  markNeedsLayout();
}

// The child gets the merged constraints and this box copies its size. Without a child the zero
// size is pushed through the merged constraints, so a merged minimum width of 40 gives a box 40
// wide.
void RenderConstrainedBox::performLayout() {
  BoxConstraints enforced = additional_.enforce(constraints());
  if (child()) {
    child()->layout(enforced, true);
    setSize(child()->size());
  } else {
    setSize(enforced.constrain({}));
  }
}

namespace {
// An intrinsic measure bounded by the extra constraints of one axis. A box
// that only fills whatever it is given (an infinite minimum) has no natural
// extent of its own: the child's stands.
double bounded(double childValue, double min, double max) {
  // This test must come first: an infinite minimum would otherwise pass the next test and be
  // returned as an infinite intrinsic size.
  if (std::isinf(min)) return childValue;
  // Equal limits fix the answer whatever the child measures. Crossed limits must also leave here,
  // because std::clamp is undefined when its lower bound exceeds the upper one. With limits 100
  // and 200, a child value of 80 goes on to the clamp and becomes 100.
  if (min >= max) return min;
  return std::clamp(childValue, min, max);
}
}  // namespace

double RenderConstrainedBox::computeMinIntrinsicWidth(double h) const {
  return bounded(RenderProxyBox::computeMinIntrinsicWidth(h), additional_.minWidth, additional_.maxWidth);
}
double RenderConstrainedBox::computeMaxIntrinsicWidth(double h) const {
  return bounded(RenderProxyBox::computeMaxIntrinsicWidth(h), additional_.minWidth, additional_.maxWidth);
}
double RenderConstrainedBox::computeMinIntrinsicHeight(double w) const {
  return bounded(RenderProxyBox::computeMinIntrinsicHeight(w), additional_.minHeight, additional_.maxHeight);
}
double RenderConstrainedBox::computeMaxIntrinsicHeight(double w) const {
  return bounded(RenderProxyBox::computeMaxIntrinsicHeight(w), additional_.minHeight, additional_.maxHeight);
}

void RenderIntrinsicWidth::setStepWidth(std::optional<double> step) {
  if (step == stepWidth_) return;
  stepWidth_ = step;
  markNeedsLayout();
}

double RenderIntrinsicWidth::stepped(double width) const {
  // A missing, zero or negative step means no rounding, which also keeps the division below away
  // from zero.
  if (!stepWidth_ || *stepWidth_ <= 0) return width;
  // Rounds up to a whole number of steps: width 130 with step 56 is 2.32 steps, so 3 steps, giving
  // 168.
  return std::ceil(width / *stepWidth_) * *stepWidth_;
}

double RenderIntrinsicWidth::computeMaxIntrinsicWidth(double height) const {
  return child() ? stepped(child()->getMaxIntrinsicWidth(height)) : 0;
}

void RenderIntrinsicWidth::performLayout() {
  if (!child()) return setSize(constraints().smallest());
  BoxConstraints c = constraints();
  // A tight width leaves nothing to choose, so the intrinsic query, which may walk the subtree, is
  // skipped.
  if (!c.hasTightWidth()) {
    // The limits are applied after the rounding, so they win over the step: a stepped width of 168
    // under a maximum of 150 becomes 150, which need not be a multiple of the step.
    double width = c.constrainWidth(stepped(child()->getMaxIntrinsicWidth(c.maxHeight)));
    c = c.tighten(width);
  }
  child()->layout(c, true);
  setSize(child()->size());
}

void RenderPadding::setPadding(const EdgeInsets& padding) {
  if (padding == padding_) return;
  padding_ = padding;
  markNeedsLayout();
}

void RenderPadding::performLayout() {
  // Without a child the box is just its padding, held within the constraints.
  if (!child()) return setSize(constraints().constrain({padding_.horizontal(), padding_.vertical()}));
  // The child is offered what the padding leaves: with 10 on the left and right, a maximum width
  // of 200 becomes 180, and a child that takes it all brings this box back to 200.
  child()->layout(constraints().deflate(padding_), true);
  // Painting, hit testing and the baseline read this offset through childOffset(), so storing it
  // here is all that moves the child.
  child()->parentDataAs<BoxParentData>().offset = padding_.topLeft();
  Size c = child()->size();
  // The sum can exceed the limits when the padding alone does not fit, hence the final constrain.
  setSize(constraints().constrain({c.width + padding_.horizontal(), c.height + padding_.vertical()}));
}

double RenderPadding::computeMinIntrinsicWidth(double h) const {
  // The padding is taken off the cross extent before asking the child and added to the answer.
  // With 8 on all four sides and a height of 100, the child is asked for its width at height 84,
  // and 16 is added. The max keeps a height smaller than the padding from turning negative.
  return RenderProxyBox::computeMinIntrinsicWidth(std::max(0.0, h - padding_.vertical())) + padding_.horizontal();
}
double RenderPadding::computeMaxIntrinsicWidth(double h) const {
  return RenderProxyBox::computeMaxIntrinsicWidth(std::max(0.0, h - padding_.vertical())) + padding_.horizontal();
}
double RenderPadding::computeMinIntrinsicHeight(double w) const {
  return RenderProxyBox::computeMinIntrinsicHeight(std::max(0.0, w - padding_.horizontal())) + padding_.vertical();
}
double RenderPadding::computeMaxIntrinsicHeight(double w) const {
  return RenderProxyBox::computeMaxIntrinsicHeight(std::max(0.0, w - padding_.horizontal())) + padding_.vertical();
}

void RenderPositionedBox::configure(Alignment alignment, std::optional<double> widthFactor,
                                    std::optional<double> heightFactor) {
  if (alignment == alignment_ && widthFactor == widthFactor_ && heightFactor == heightFactor_) return;
  alignment_ = alignment;
  widthFactor_ = widthFactor;
  heightFactor_ = heightFactor;
  markNeedsLayout();
}

void RenderPositionedBox::performLayout() {
  const BoxConstraints& c = constraints();
  // The presence of a factor counts, not its value, so a factor of 0 also shrinks. An unbounded
  // axis must shrink too, since there is no finite maximum to fill.
  bool shrinkWidth = widthFactor_ || !c.hasBoundedWidth();
  bool shrinkHeight = heightFactor_ || !c.hasBoundedHeight();
  if (!child()) {
    // Infinity stands for filling the axis: constrain brings it down to the maximum, which is
    // finite whenever shrinkWidth or shrinkHeight is false.
    return setSize(c.constrain({shrinkWidth ? 0 : kInfinity, shrinkHeight ? 0 : kInfinity}));
  }
  // Loosened constraints let the child be smaller than this box, which leaves room to align it.
  child()->layout(c.loosen(), true);
  Size cs = child()->size();
  // A child 100 wide with a width factor of 1.5 asks for 150. Without a factor, under a bounded
  // maximum of 300, the box takes 300.
  setSize(c.constrain({shrinkWidth ? cs.width * widthFactor_.value_or(1) : kInfinity,
                       shrinkHeight ? cs.height * heightFactor_.value_or(1) : kInfinity}));
  // Must follow setSize, because the alignment is worked out against this box's new size.
  child()->parentDataAs<BoxParentData>().offset = alignment_.inscribe(cs, size());
}

void RenderFittedBox::configure(BoxFit fit, Alignment alignment, Clip clip) {
  if (fit == fit_ && alignment == alignment_ && clip == clip_) return;
  fit_ = fit;
  alignment_ = alignment;
  clip_ = clip;
  markNeedsLayout();
}

void RenderFittedBox::performLayout() {
  if (!child()) return setSize(constraints().smallest());
  // The child is measured under default constraints instead of the parent's, and the scale in
  // childTransform later fits it to this box.
  child()->layout(BoxConstraints{}, true);
  setSize(constraints().constrainSizeAndAttemptToPreserveAspectRatio(child()->size()));
}

// Maps child coordinates to this box's. Read from the right, it moves the chosen source part to
// the origin, scales it and moves it to its destination. If applyBoxFit pairs a 200x100 source
// with a 100x50 destination, both scales are 0.5.
Matrix4 RenderFittedBox::childTransform() const {
  // An empty child or box would lead to divisions by zero below, so a zero scale is returned
  // instead.
  if (!child() || child()->size().isEmpty() || size().isEmpty()) return Matrix4::scaling(0, 0);
  FittedSizes sizes = applyBoxFit(fit_, child()->size(), size());
  double sx = sizes.destination.width / sizes.source.width, sy = sizes.destination.height / sizes.source.height;
  Offset source = alignment_.inscribe(sizes.source, child()->size());
  Offset destination = alignment_.inscribe(sizes.destination, size());
  return Matrix4::translation(destination.dx, destination.dy) * Matrix4::scaling(sx, sy) *
         Matrix4::translation(-source.dx, -source.dy);
}

void RenderFittedBox::applyPaintTransform(const RenderObject&, Matrix4& transform) const {
  // The right-hand factor acts on a point first, so a child point passes through childTransform
  // and then through what was gathered so far.
  transform = transform * childTransform();
}

void RenderFittedBox::paint(PaintingContext& context, Offset offset) {
  if (!child() || size().isEmpty() || child()->size().isEmpty()) return;
  Canvas& canvas = context.canvas();
  canvas.save();
  // The clip comes before the translation because its rectangle already includes the offset.
  if (clip_ != Clip::none) canvas.clipRect(Rect::fromOffsetSize(offset, size()));
  canvas.translate(offset.dx, offset.dy);
  canvas.transform(childTransform());
  // The canvas already carries the offset and the fit, so the child is painted at zero.
  context.paintChild(*child(), {});
  canvas.restore();
}

bool RenderFittedBox::hitTestChildren(HitTestResult& result, Offset position) {
  if (!child()) return false;
  return result.addWithPaintTransform(childTransform(), position,
                                      [this](HitTestResult& r, Offset p) { return child()->hitTest(r, p); });
}

void RenderDecoratedBox::setDecoration(BoxDecoration decoration) {
  if (decoration == decoration_) return;
  decoration_ = std::move(decoration);
  markNeedsPaint();
}

void RenderDecoratedBox::paint(PaintingContext& context, Offset offset) {
  decoration_.paint(context.canvas(), Rect::fromOffsetSize(offset, size()));
  // The child is painted after the decoration and so lies on top of it.
  RenderProxyBox::paint(context, offset);
}

void RenderPhysicalModel::setStyle(const Style& style) {
  if (style == style_) return;
  style_ = style;
  markNeedsPaint();
}

void RenderPhysicalModel::paint(PaintingContext& context, Offset offset) {
  BoxDecoration shape{.borderRadius = style_.borderRadius, .shape = style_.shape};
  Path outline = shape.outerPath(Rect::fromOffsetSize(offset, size()));
  Canvas& canvas = context.canvas();
  // The shadow colour's own opacity is scaled by 0.35, so a fully opaque shadow colour is drawn at
  // 0.35 and one at 0.5 is drawn at 0.175.
  if (style_.elevation > 0) canvas.drawShadow(outline, style_.shadowColor.withOpacity(0.35 * style_.shadowColor.opacity()), style_.elevation);
  canvas.drawPath(outline, Paint{.color = style_.color});
  if (style_.clip == Clip::none) return RenderProxyBox::paint(context, offset);
  canvas.save();
  // Only the child is clipped. The shadow and fill are already drawn, so the shadow can reach
  // outside the outline.
  canvas.clipPath(outline);
  RenderProxyBox::paint(context, offset);
  canvas.restore();
}

void RenderOpacity::setOpacity(double opacity) {
  if (opacity == opacity_) return;
  opacity_ = opacity;
  markNeedsPaint();
}

void RenderOpacity::paint(PaintingContext& context, Offset offset) {
  // Written as a negated comparison so that NaN also counts as invisible. Only painting is
  // skipped: layout and hit testing go on at zero opacity.
  if (!child() || !(opacity_ > 0)) return;
  if (opacity_ >= 1) return RenderProxyBox::paint(context, offset);
  // The child is drawn into a layer that is blended once as a whole, so overlapping parts of it do
  // not show through each other. Full opacity avoids that cost above.
  context.canvas().saveLayer(Rect::fromOffsetSize(offset, size()), opacity_);
  RenderProxyBox::paint(context, offset);
  context.canvas().restore();
}

// Marks paint on every call, since two std::function objects cannot be compared for equality.
void RenderClip::setClipper(Clipper clipper, Clip behavior) {
  clipper_ = std::move(clipper);
  behavior_ = behavior;
  markNeedsPaint();
}

RenderClip::Clipper RenderClip::rect() {
  return [](Size s) {
    Path p;
    p.addRect(Rect::fromOffsetSize({}, s));
    return p;
  };
}

RenderClip::Clipper RenderClip::rrect(BorderRadius radius) {
  return [radius](Size s) {
    Path p;
    p.addRRect({Rect::fromOffsetSize({}, s), radius});
    return p;
  };
}

RenderClip::Clipper RenderClip::oval() {
  return [](Size s) {
    Path p;
    p.addOval(Rect::fromOffsetSize({}, s));
    return p;
  };
}

void RenderClip::paint(PaintingContext& context, Offset offset) {
  if (!child()) return;
  if (behavior_ == Clip::none || !clipper_) return RenderProxyBox::paint(context, offset);
  context.canvas().save();
  // Clippers build their path from the zero origin, so it is shifted to where the box is painted.
  // hitTest uses the path unshifted because its position is already local.
  context.canvas().clipPath(clipper_(size()).shift(offset));
  RenderProxyBox::paint(context, offset);
  context.canvas().restore();
}

bool RenderClip::hitTest(HitTestResult& result, Offset position) {
  // A point cut away by the clip hits neither this box nor its child, so what cannot be seen
  // cannot be touched.
  if (behavior_ != Clip::none && clipper_ && !clipper_(size()).contains(position)) return false;
  return RenderProxyBox::hitTest(result, position);
}

void RenderTransform::configure(Matrix4 transform, std::optional<Alignment> alignment, bool transformHitTests) {
  // Stored before the early return: it changes neither size nor drawing, so it needs no repaint
  // but must still take effect when the matrix is unchanged.
  transformHitTests_ = transformHitTests;
  if (transform == transform_ && alignment == alignment_) return;
  transform_ = transform;
  alignment_ = alignment;
  markNeedsPaint();
}

Matrix4 RenderTransform::effectiveTransform() const {
  if (!alignment_) return transform_;
  Offset origin = alignment_->alongOffset({size().width, size().height});
  // Moves the origin to zero, transforms and moves it back. With an origin of (50, 25), a rotation
  // or scale leaves that point where it is.
  return Matrix4::translation(origin.dx, origin.dy) * transform_ * Matrix4::translation(-origin.dx, -origin.dy);
}

void RenderTransform::applyPaintTransform(const RenderObject&, Matrix4& transform) const {
  transform = transform * effectiveTransform();
}

void RenderTransform::paint(PaintingContext& context, Offset offset) {
  if (!child()) return;
  context.canvas().save();
  context.canvas().translate(offset.dx, offset.dy);
  context.canvas().transform(effectiveTransform());
  context.paintChild(*child(), {});
  context.canvas().restore();
}

bool RenderTransform::hitTestChildren(HitTestResult& result, Offset position) {
  // Hits are then tested where the child was laid out and not where it is drawn.
  if (!transformHitTests_) return RenderProxyBox::hitTestChildren(result, position);
  if (!child()) return false;
  return result.addWithPaintTransform(effectiveTransform(), position,
                                      [this](HitTestResult& r, Offset p) { return child()->hitTest(r, p); });
}

void RenderCustomPaint::configure(std::shared_ptr<const CustomPainter> painter,
                                  std::shared_ptr<const CustomPainter> foreground, Size preferredSize) {
  // The same painter object, or null on both sides, needs no repaint. A painter added, removed or
  // replaced by another type does. Only painters of the same type are asked, so shouldRepaint may
  // cast its argument to its own type.
  auto changed = [](const auto& a, const auto& b) {
    if (a == b) return false;
    return !a || !b || typeid(*a) != typeid(*b) || b->shouldRepaint(*a);
  };
  // Must run before the moves below, which overwrite the old painters and empty the arguments.
  if (changed(painter_, painter) || changed(foreground_, foreground)) markNeedsPaint();
  painter_ = std::move(painter);
  foreground_ = std::move(foreground);
  if (preferredSize != preferredSize_) {
    preferredSize_ = preferredSize;
    markNeedsLayout();
  }
}

void RenderCustomPaint::performLayout() {
  // With a child the preferred size is ignored and the child's size counts.
  if (child()) return RenderProxyBox::performLayout();
  setSize(constraints().constrain(preferredSize_));
}

void RenderCustomPaint::paint(PaintingContext& context, Offset offset) {
  // Each painter draws from its own zero origin between save and restore, so its canvas changes do
  // not reach the child or the other painter.
  auto paintWith = [&](const std::shared_ptr<const CustomPainter>& painter) {
    if (!painter) return;
    Canvas& canvas = context.canvas();
    canvas.save();
    canvas.translate(offset.dx, offset.dy);
    painter->paint(canvas, size());
    canvas.restore();
  };
  paintWith(painter_);
  RenderProxyBox::paint(context, offset);
  paintWith(foreground_);
}

bool RenderCustomPaint::hitTestSelf(Offset position) {
  return (painter_ && painter_->hitTest(position)) || (foreground_ && foreground_->hitTest(position));
}

void RenderOffstage::setOffstage(bool offstage) {
  if (offstage == offstage_) return;
  offstage_ = offstage;
  markNeedsLayout();
}

void RenderOffstage::performLayout() {
  if (!offstage_) return RenderProxyBox::performLayout();
  // The child stays laid out while hidden. Its size is not used, so parentUsesSize is left false
  // and its later changes of size do not lay out this box again.
  if (child()) child()->layout(constraints());
  setSize(constraints().smallest());
}

void RenderConstraintsCallback::performLayout() {
  // Must run before the child is laid out, because the callback may build or replace that child
  // for these constraints.
  if (callback_) callback_(constraints());
  RenderProxyBox::performLayout();
}

}  // namespace ui
