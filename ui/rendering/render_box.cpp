/*
 * Runs the shared box protocol: constraints go down through layout, sizes come back up, and hit
 * tests and coordinate mapping then rely on those sizes. RenderProxyBox forwards each step to at
 * most one child, and RenderBoxContainer does so for an ordered list in which later children are
 * on top. Child offsets live in the children's parent data and are read alike by painting and hit
 * testing. Children are held as raw pointers that are adopted and dropped here but not deleted.
 */
#include "ui/rendering/render_box.h"

#include <algorithm>
#include <unordered_set>

namespace ui {

void RenderBox::layout(const BoxConstraints& constraints, bool parentUsesSize) {
  // In each of these cases a new size here cannot matter to a parent: it ignores the size, the
  // constraints alone decide it, or there is no parent. Set before the early return, as
  // parentUsesSize can change while the constraints stay the same.
  isRelayoutBoundary_ = !parentUsesSize || sizedByParent() || constraints.isTight() || !parent();
  // Skips the whole subtree when nothing is dirty and the constraints are equal. This is what
  // keeps repeated layouts cheap.
  if (!needsLayout() && hasSize_ && constraints == constraints_) return;
  constraints_ = constraints;
  // The size must be set before performLayout, which may read it to place children.
  if (sizedByParent()) setSize(computeDryLayout(constraints));
  performLayout();
  markLaidOut();
}

// Repeats the layout under the constraints stored by the last layout call, so that call must have
// come first.
void RenderBox::layoutWithoutResize() {
  performLayout();
  markLaidOut();
}

bool RenderBox::hitTest(HitTestResult& result, Offset position) {
  if (!size_.contains(position)) return false;
  // Children come first, and the box's own area is asked only if they all miss. Since a box is
  // added after its children return, the result lists the deepest box first.
  if (hitTestChildren(result, position) || hitTestSelf(position)) {
    result.add(*this);
    return true;
  }
  return false;
}

Offset RenderBox::localToGlobal(Offset point, const RenderObject* ancestor) const {
  return getTransformTo(ancestor).transformPoint(point);
}

Offset RenderBox::globalToLocal(Offset point, const RenderObject* ancestor) const {
  Matrix4 transform = getTransformTo(ancestor);
  // A transform that flattens the box, such as a zero scale, has no inverse, so the zero offset is
  // returned.
  return transform.invertible() ? transform.inverted().transformPoint(point) : Offset{};
}

// Maps all four corners and takes the upright rectangle around them, since a rotation can make any
// corner the outermost. A 100x50 box turned by 90 degrees gives bounds 50 wide and 100 high.
Rect RenderBox::boundsInAncestor(const RenderObject* ancestor) const {
  Matrix4 transform = getTransformTo(ancestor);
  Offset corners[] = {transform.transformPoint({0, 0}), transform.transformPoint({size_.width, 0}),
                      transform.transformPoint({0, size_.height}), transform.transformPoint({size_.width, size_.height})};
  Rect bounds{corners[0].dx, corners[0].dy, corners[0].dx, corners[0].dy};
  for (Offset c : corners) bounds = bounds.expandToInclude({c.dx, c.dy, c.dx, c.dy});
  return bounds;
}

// Null removes the child. The old child is dropped before the new one is adopted, and setting the
// same child again does nothing.
void RenderProxyBox::setChild(RenderBox* child) {
  if (child_ == child) return;
  if (child_) dropChild(*child_);
  child_ = child;
  if (child_) adoptChild(*child_);
}

Offset RenderProxyBox::childOffset() const { return child_ ? child_->parentDataAs<BoxParentData>().offset : Offset{}; }

void RenderProxyBox::performLayout() {
  if (child_) {
    child_->layout(constraints(), true);
    setSize(child_->size());
  } else {
    setSize(constraints().smallest());
  }
}

void RenderProxyBox::paint(PaintingContext& context, Offset offset) {
  if (child_) context.paintChild(*child_, offset + childOffset());
}

bool RenderProxyBox::hitTestChildren(HitTestResult& result, Offset position) {
  if (!child_) return false;
  return result.addWithPaintOffset(childOffset(), position,
                                   [this](HitTestResult& r, Offset p) { return child_->hitTest(r, p); });
}

double RenderProxyBox::computeMinIntrinsicWidth(double height) const {
  return child_ ? child_->getMinIntrinsicWidth(height) : 0;
}
double RenderProxyBox::computeMaxIntrinsicWidth(double height) const {
  return child_ ? child_->getMaxIntrinsicWidth(height) : 0;
}
double RenderProxyBox::computeMinIntrinsicHeight(double width) const {
  return child_ ? child_->getMinIntrinsicHeight(width) : 0;
}
double RenderProxyBox::computeMaxIntrinsicHeight(double width) const {
  return child_ ? child_->getMaxIntrinsicHeight(width) : 0;
}
std::optional<double> RenderProxyBox::computeDistanceToActualBaseline(TextBaseline baseline) const {
  if (!child_) return std::nullopt;
  auto distance = child_->getDistanceToActualBaseline(baseline);
  // The child measures from its own top, so its offset is added: a baseline at 12 in a child
  // placed 8 down is 20 here. No baseline stays nullopt and does not become a number.
  if (distance) *distance += childOffset().dy;
  return distance;
}

void RenderBoxContainer::insert(RenderBox& child, size_t index) {
  // An index past the end appends.
  children_.insert(children_.begin() + std::min(index, children_.size()), &child);
  adoptChild(child);
}

void RenderBoxContainer::remove(RenderBox& child) {
  auto it = std::find(children_.begin(), children_.end(), &child);
  // A box that is not in the list is ignored, so dropChild is not called for a stranger.
  if (it == children_.end()) return;
  children_.erase(it);
  dropChild(child);
}

void RenderBoxContainer::setChildren(std::vector<RenderBox*> children) {
  if (children == children_) return;
  // Both sets are built before the list is replaced. They make each membership test constant time
  // on average, and children in both lists are neither dropped nor adopted again, so they stay
  // attached.
  std::unordered_set<RenderBox*> kept(children.begin(), children.end());
  std::unordered_set<RenderBox*> previous(children_.begin(), children_.end());
  for (RenderBox* old : children_) {
    if (!kept.count(old)) dropChild(*old);
  }
  children_ = std::move(children);
  for (RenderBox* child : children_) {
    if (!previous.count(child)) adoptChild(*child);
  }
  // A pure change of order drops and adopts nothing, yet it can move children, so layout is marked
  // here.
  markNeedsLayout();
}

void RenderBoxContainer::paintChildren(PaintingContext& context, Offset offset) {
  // List order is paint order, so a later child covers an earlier one.
  for (RenderBox* child : children_) context.paintChild(*child, offset + offsetOf(*child));
}

bool RenderBoxContainer::hitTestChildren(HitTestResult& result, Offset position) {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    RenderBox* child = *it;
    if (result.addWithPaintOffset(offsetOf(*child), position,
                                  [child](HitTestResult& r, Offset p) { return child->hitTest(r, p); })) {
      // The first hit ends the search, so a child underneath is not tested at a point already
      // taken.
      return true;
    }
  }
  return false;
}

bool RenderProxyBoxWithHitTestBehavior::hitTest(HitTestResult& result, Offset position) {
  bool hitTarget = false;
  if (size().contains(position)) {
    hitTarget = hitTestChildren(result, position) || hitTestSelf(position);
    // With translucent, a point that misses the child still adds this box, but false is returned,
    // so a container goes on to test the siblings behind. Both can then receive the pointer.
    if (hitTarget || behavior_ == HitTestBehavior::translucent) result.add(*this);
  }
  return hitTarget;
}

// Opaque claims the whole area even where the child misses, which stops the search behind this
// box. With deferToChild, only a hit on the child counts.
bool RenderProxyBoxWithHitTestBehavior::hitTestSelf(Offset) { return behavior_ == HitTestBehavior::opaque; }

}  // namespace ui
