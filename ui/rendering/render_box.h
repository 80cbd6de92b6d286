#pragma once

#include <optional>
#include <vector>

#include "ui/painting/text_style.h"
#include "ui/rendering/box_constraints.h"
#include "ui/rendering/hit_test.h"
#include "ui/rendering/render_object.h"

namespace ui {

// A render object with a rectangular size chosen within box constraints.
class RenderBox : public RenderObject {
 public:
  Size size() const { return size_; }
  bool hasSize() const { return hasSize_; }
  const BoxConstraints& constraints() const { return constraints_; }

  // Lays the box out; with `parentUsesSize` a change of this box's size
  // relayouts the parent too.
  void layout(const BoxConstraints& constraints, bool parentUsesSize = false);
  void layoutWithoutResize() override;

  double getMinIntrinsicWidth(double height) const { return computeMinIntrinsicWidth(std::max(0.0, height)); }
  double getMaxIntrinsicWidth(double height) const { return computeMaxIntrinsicWidth(std::max(0.0, height)); }
  double getMinIntrinsicHeight(double width) const { return computeMinIntrinsicHeight(std::max(0.0, width)); }
  double getMaxIntrinsicHeight(double width) const { return computeMaxIntrinsicHeight(std::max(0.0, width)); }
  // Distance from the top to the first baseline; nullopt when there is no text.
  std::optional<double> getDistanceToActualBaseline(TextBaseline baseline) const {
    return computeDistanceToActualBaseline(baseline);
  }
  double getDistanceToBaseline(TextBaseline baseline) const {
    return getDistanceToActualBaseline(baseline).value_or(size_.height);
  }

  // Adds this box (and the hit children) to `result` when `position` is inside.
  virtual bool hitTest(HitTestResult& result, Offset position);

  Offset localToGlobal(Offset point, const RenderObject* ancestor = nullptr) const;
  Offset globalToLocal(Offset point, const RenderObject* ancestor = nullptr) const;
  // The bounds of this box as drawn in the ancestor's (the root's) coordinates.
  Rect boundsInAncestor(const RenderObject* ancestor = nullptr) const;
  Rect paintBounds() const { return Rect::fromOffsetSize({}, size_); }
  const char* debugName() const override { return "RenderBox"; }

 protected:
  virtual bool sizedByParent() const { return false; }
  // Chooses the size from the constraints alone (sizedByParent boxes).
  virtual Size computeDryLayout(const BoxConstraints& constraints) const { return constraints.smallest(); }
  virtual void performLayout() = 0;

  virtual double computeMinIntrinsicWidth(double /*height*/) const { return 0; }
  virtual double computeMaxIntrinsicWidth(double /*height*/) const { return 0; }
  virtual double computeMinIntrinsicHeight(double /*width*/) const { return 0; }
  virtual double computeMaxIntrinsicHeight(double /*width*/) const { return 0; }
  virtual std::optional<double> computeDistanceToActualBaseline(TextBaseline /*baseline*/) const {
    return std::nullopt;
  }

  virtual bool hitTestSelf(Offset /*position*/) { return false; }
  virtual bool hitTestChildren(HitTestResult& /*result*/, Offset /*position*/) { return false; }

  void setSize(Size size) {
    size_ = size;
    hasSize_ = true;
  }

 private:
  BoxConstraints constraints_;
  Size size_;
  bool hasSize_ = false;
};

// A box with at most one child placed at the child's offset (zero unless a
// subclass moves it). Without a child the box takes the smallest size.
class RenderProxyBox : public RenderBox {
 public:
  RenderBox* child() const { return child_; }
  void setChild(RenderBox* child);
  void visitChildren(const std::function<void(RenderObject&)>& visitor) const override {
    if (child_) visitor(*child_);
  }
  const char* debugName() const override { return "RenderProxyBox"; }

 protected:
  Offset childOffset() const;
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;

 private:
  RenderBox* child_ = nullptr;
};

// A box with a list of children, each at its own offset.
class RenderBoxContainer : public RenderBox {
 public:
  const std::vector<RenderBox*>& children() const { return children_; }
  void insert(RenderBox& child, size_t index);
  void remove(RenderBox& child);
  // Replaces the list: adopts new children, drops missing ones, keeps order.
  void setChildren(std::vector<RenderBox*> children);
  void visitChildren(const std::function<void(RenderObject&)>& visitor) const override {
    for (RenderBox* child : children_) visitor(*child);
  }

 protected:
  static Offset offsetOf(const RenderBox& child) { return child.parentDataAs<BoxParentData>().offset; }
  static void setOffsetOf(RenderBox& child, Offset offset) { child.parentDataAs<BoxParentData>().offset = offset; }
  void paintChildren(PaintingContext& context, Offset offset);
  // Later children are on top, so they are tested first.
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  std::vector<RenderBox*> children_;
};

// A proxy whose own area may count as hit, for pointer handlers.
class RenderProxyBoxWithHitTestBehavior : public RenderProxyBox {
 public:
  explicit RenderProxyBoxWithHitTestBehavior(HitTestBehavior behavior = HitTestBehavior::deferToChild)
      : behavior_(behavior) {}
  HitTestBehavior behavior() const { return behavior_; }
  void setBehavior(HitTestBehavior behavior) { behavior_ = behavior; }
  bool hitTest(HitTestResult& result, Offset position) override;

 protected:
  bool hitTestSelf(Offset position) override;

 private:
  HitTestBehavior behavior_;
};

}  // namespace ui
