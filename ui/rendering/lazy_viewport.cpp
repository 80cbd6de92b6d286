/*
 * Lays out, paints and hit tests a window onto content whose children are built on demand. Each
 * layout pass has the subclass place the children in view and in the cache, then reports the
 * scroll limits; it starts over when the offset object rejects a value or the subclass asks for a
 * correction. Afterwards children outside the range are dropped unless they are to be kept alive.
 * Painting and hit testing walk the index range that layout recorded, so a kept child outside it
 * stays hidden.
 */
#include "ui/rendering/lazy_viewport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {
// Enough passes to settle a correction of the offset and new extents; more
// means the content keeps changing under its own layout.
constexpr int kMaxLayoutAttempts = 10;
}  // namespace

void RenderLazyViewport::setAxis(Axis axis) {
  if (axis_ == axis) return;
  axis_ = axis;
  markNeedsLayout();
}

void RenderLazyViewport::setOffset(std::shared_ptr<ViewportOffset> offset) {
  if (offset_.set(std::move(offset), [this] { markNeedsLayout(); })) markNeedsLayout();
}

void RenderLazyViewport::setCacheExtent(double extent) {
  // A negative extent becomes 0, and NaN or infinity the default: an infinite one would make
  // layout reach for every child.
  extent = std::isfinite(extent) ? std::max(0.0, extent) : kDefaultCacheExtent;
  if (cacheExtent_ == extent) return;
  cacheExtent_ = extent;
  markNeedsLayout();
}

void RenderLazyViewport::setReverse(bool reverse) {
  if (reverse_ == reverse) return;
  reverse_ = reverse;
  markNeedsLayout();
}

void RenderLazyViewport::setAnchor(double anchor) {
  anchor = std::isfinite(anchor) ? std::clamp(anchor, 0.0, 1.0) : 0;
  if (anchor_ == anchor) return;
  anchor_ = anchor;
  markNeedsLayout();
}

void RenderLazyViewport::insertChild(RenderBox& child, int index) {
  children_[index] = &child;
  adoptChild(child);
}

void RenderLazyViewport::removeChild(int index) {
  auto it = children_.find(index);
  if (it == children_.end()) return;
  RenderBox* child = it->second;
  // The pointer was copied out first, since erasing invalidates the iterator.
  children_.erase(it);
  dropChild(*child);
}

RenderBox* RenderLazyViewport::childAt(int index) const {
  auto it = children_.find(index);
  return it == children_.end() ? nullptr : it->second;
}

std::optional<double> RenderLazyViewport::childMainOffset(int index) const {
  // A child kept alive outside the range still holds the offset of an earlier layout, so it counts
  // as not laid out.
  RenderBox* child = inRange(index) ? childAt(index) : nullptr;
  if (!child) return std::nullopt;
  return child->parentDataAs<ChildData>().mainOffset;
}

void RenderLazyViewport::visitChildren(const std::function<void(RenderObject&)>& visitor) const {
  // Includes children kept alive off screen, which paint skips.
  for (auto& [index, child] : children_) visitor(*child);
}

RenderBox* RenderLazyViewport::obtainChild(int index) {
  if (RenderBox* child = childAt(index)) return child;
  if (manager_) manager_->createChild(index);
  // The manager delivers through insertChild, hence the second lookup. The result is null when
  // there is no manager or it built nothing, so callers must check.
  return childAt(index);
}

void RenderLazyViewport::placeChild(RenderBox& child, double mainOffset, double crossOffset) {
  auto& data = child.parentDataAs<ChildData>();
  data.mainOffset = mainOffset;
  double shown = mainOffset - leadingEdge();
  // In a viewport 600 long, a child of 50 that would show at 100 goes to 600 - 100 - 50 = 450.
  // This reads the child's size, so it must be laid out before it is placed.
  if (reverse_) shown = mainExtent() - shown - childMainSize(child);
  data.offset = axis_ == Axis::vertical ? Offset{crossOffset, shown} : Offset{shown, crossOffset};
}

BoxConstraints RenderLazyViewport::childConstraints(double minMain, double maxMain) const {
  double cross = crossExtent();
  return axis_ == Axis::vertical ? BoxConstraints{cross, cross, minMain, maxMain}
                                 : BoxConstraints{minMain, maxMain, cross, cross};
}

Size RenderLazyViewport::computeDryLayout(const BoxConstraints& constraints) const {
  // An unbounded viewport would build every child; it takes no room instead.
  Size biggest = constraints.biggest();
  return {std::isfinite(biggest.width) ? biggest.width : constraints.minWidth,
          std::isfinite(biggest.height) ? biggest.height : constraints.minHeight};
}

void RenderLazyViewport::performLayout() {
  double extent = mainExtent();
  ViewportOffset* offset = offset_.get().get();
  for (int attempt = 0; attempt < kMaxLayoutAttempts; ++attempt) {
    if (offset && !offset->applyViewportDimension(extent)) continue;
    // Read again in each pass, because the calls on the offset object may have moved it.
    double edge = leadingEdge();
    // With the edge at 1000, a length of 600 and a cache of 250, children are laid out from 750 to
    // 1850.
    LazyLayoutResult result = layoutChildren(edge - cacheExtent_, edge + extent + cacheExtent_);
    if (result.scrollCorrection != 0 && offset) {
      offset->correctBy(result.scrollCorrection);
      // The children were chosen for the old offset, so the pass is repeated before any limits are
      // reported.
      continue;
    }
    // Neither above the first child nor below the last, also when the origin
    // lies near either end.
    double before = -result.leadingExtent + anchor_ * extent;
    double after = result.contentExtent - result.leadingExtent - (1 - anchor_) * extent;
    // Content of 2000 with 500 before the origin, in a viewport of 600 with anchor 0, scrolls from
    // -500 to 900. Content of 300 with nothing before the origin gives 0 and -300, and the outer
    // max keeps both limits at 0.
    double maxExtent = std::max(std::min(0.0, before), after);
    double minExtent = std::min(before, maxExtent);
    if (!offset || offset->applyContentDimensions(minExtent, maxExtent)) break;
  }
  // Done once after the last pass, so children built by a repeated pass but outside the final
  // range go too.
  dropUnusedChildren();
  if (manager_) manager_->didFinishLayout(first_, last_);
}

void RenderLazyViewport::dropUnusedChildren() {
  int count = childCount();
  // Collected first, because removal changes the map being walked.
  std::vector<int> unused;
  for (auto& [index, child] : children_) {
    if (inRange(index)) continue;
    // An index past the end of the content is dropped without asking whether to keep it.
    if (index < count && manager_ && manager_->shouldKeepAlive(index)) continue;
    unused.push_back(index);
  }
  for (int index : unused) {
    if (manager_) manager_->removeChild(index);
    removeChild(index);  // in case the manager kept it
  }
}

void RenderLazyViewport::paint(PaintingContext& context, Offset offset) {
  if (first_ < 0) return;
  Canvas& canvas = context.canvas();
  canvas.save();
  canvas.clipRect(Rect::fromOffsetSize(offset, size()));
  // Indices may have gaps where no child was built, so the walk follows the map and not a counter.
  for (auto it = children_.lower_bound(first_); it != children_.end() && it->first <= last_; ++it) {
    context.paintChild(*it->second, offset + it->second->parentDataAs<ChildData>().offset);
  }
  canvas.restore();
}

bool RenderLazyViewport::hitTestChildren(HitTestResult& result, Offset position) {
  if (first_ < 0) return false;
  // Covers the same children as paint: one kept alive off screen has an outdated offset and must
  // not be hit.
  for (auto it = children_.lower_bound(first_); it != children_.end() && it->first <= last_; ++it) {
    RenderBox* child = it->second;
    bool hit =
        result.addWithPaintOffset(child->parentDataAs<ChildData>().offset, position,
                                  [child](HitTestResult& r, Offset p) { return child->hitTest(r, p); });
    if (hit) return true;
  }
  return false;
}

}  // namespace ui
