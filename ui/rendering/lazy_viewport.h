#pragma once

#include <cmath>
#include <map>
#include <memory>

#include "ui/rendering/flex.h"
#include "ui/rendering/render_box.h"
#include "ui/rendering/viewport_offset.h"

namespace ui {

// The element side of a lazy viewport: builds a child when layout reaches it
// and drops it when layout has left it behind.
class LazyChildManager {
 public:
  virtual ~LazyChildManager() = default;
  virtual int childCount() const = 0;
  // Builds child `index` during layout; it arrives through insertChild.
  virtual void createChild(int index) = 0;
  virtual void removeChild(int index) = 0;
  // A child that asked to be kept while off screen is not dropped.
  virtual bool shouldKeepAlive(int index) const = 0;
  // The first and last children built for the visible area and the cache.
  virtual void didFinishLayout(int firstIndex, int lastIndex) {
    (void)firstIndex;
    (void)lastIndex;
  }
};

// The viewport's part of a lazy layout. Offsets along the scroll axis
// ("main") count from the content's origin, which shows at `anchor` times the
// viewport's length from its leading edge when the scroll offset is 0;
// content before the origin (a list centred on a later row) lies at negative
// offsets, and the scroll offset may go below 0 to show it.
struct LazyLayoutResult {
  // All of the content, and the part of it before the origin.
  double contentExtent = 0;
  double leadingExtent = 0;
  // Non-zero when children above the visible area changed size: the offset
  // moves by this much so that what the user sees stays in place.
  double scrollCorrection = 0;
};

// The index in [0, count) at a fractional position, safe for any double.
inline int indexAt(double position, int count) {
  if (!(position > 0)) return 0;
  return int(std::min(std::floor(position), double(count - 1)));
}

// A box that shows a window onto content along one axis, building only the
// children that lie in view or within `cacheExtent` before and after it.
// Subclasses decide where each child goes (lists, grids).
class RenderLazyViewport : public RenderBox {
 public:
  static constexpr double kDefaultCacheExtent = 250;

  void setChildManager(LazyChildManager* manager) { manager_ = manager; }
  Axis axis() const { return axis_; }
  void setAxis(Axis axis);
  const std::shared_ptr<ViewportOffset>& offset() const { return offset_.get(); }
  void setOffset(std::shared_ptr<ViewportOffset> offset);
  double cacheExtent() const { return cacheExtent_; }
  void setCacheExtent(double extent);
  // Where the origin shows: 0 at the leading edge, 1 at the trailing edge.
  double anchor() const { return anchor_; }
  void setAnchor(double anchor);
  // Children run from the far edge: right to left across (a row in a
  // right-to-left language), bottom to top down. Offsets still count from
  // the first child.
  bool reverse() const { return reverse_; }
  void setReverse(bool reverse);

  // Called by the child manager.
  void insertChild(RenderBox& child, int index);
  void removeChild(int index);

  RenderBox* childAt(int index) const;
  const std::map<int, RenderBox*>& children() const { return children_; }
  // The range laid out by the last layout; -1 when it laid out nothing.
  int firstIndex() const { return first_; }
  int lastIndex() const { return last_; }
  // Where child `index` starts in the content, if it was laid out.
  std::optional<double> childMainOffset(int index) const;

  void visitChildren(const std::function<void(RenderObject&)>& visitor) const override;
  const char* debugName() const override { return "RenderLazyViewport"; }

 protected:
  // Lays out the children covering [from, to) of the content through
  // obtainChild and placeChild, and records the range with setRange.
  virtual LazyLayoutResult layoutChildren(double from, double to) = 0;

  int childCount() const { return manager_ ? manager_->childCount() : 0; }
  // The existing child at `index`, or a new one built now.
  RenderBox* obtainChild(int index);
  void placeChild(RenderBox& child, double mainOffset, double crossOffset);
  void setRange(int first, int last) {
    first_ = first;
    last_ = last;
  }
  double mainExtent() const { return axis_ == Axis::vertical ? size().height : size().width; }
  // The main offset at the viewport's leading edge.
  double leadingEdge() const { return (offset() ? offset()->pixels() : 0) - anchor_ * mainExtent(); }
  double crossExtent() const { return axis_ == Axis::vertical ? size().width : size().height; }
  // Constraints for a child: `cross` exactly, the main axis between the bounds.
  BoxConstraints childConstraints(double minMain, double maxMain) const;
  double childMainSize(const RenderBox& child) const {
    return axis_ == Axis::vertical ? child.size().height : child.size().width;
  }

  bool sizedByParent() const override { return true; }
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  struct ChildData : BoxParentData {
    double mainOffset = 0;
  };
  std::unique_ptr<ParentData> createParentData() const override { return std::make_unique<ChildData>(); }
  bool inRange(int index) const { return index >= first_ && index <= last_; }
  void dropUnusedChildren();

  LazyChildManager* manager_ = nullptr;
  Axis axis_ = Axis::vertical;
  ViewportOffsetHolder offset_;
  double cacheExtent_ = kDefaultCacheExtent;
  double anchor_ = 0;
  bool reverse_ = false;
  std::map<int, RenderBox*> children_;
  int first_ = -1;
  int last_ = -1;
};

}  // namespace ui
