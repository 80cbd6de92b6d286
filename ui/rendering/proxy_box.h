/*
 * Declares single-child boxes that each change one aspect of their child: its constraints,
 * placement, drawing or response to pointers. They build on RenderProxyBox, which forwards layout,
 * painting, hit testing and intrinsic sizes, so a subclass overrides just the steps it alters.
 * Values given to a constructor are later replaced through setters, which keep the same object and
 * its child. Flags that matter to hit testing alone are read on the next test and need neither
 * layout nor paint.
 */
#pragma once

#include <functional>
#include <memory>

#include "ui/painting/box_fit.h"
#include "ui/painting/decoration.h"
#include "ui/rendering/render_box.h"

namespace ui {

// Adds constraints to those of the parent (sized, constrained boxes).
class RenderConstrainedBox : public RenderProxyBox {
 public:
  explicit RenderConstrainedBox(BoxConstraints additional) : additional_(additional) {}
  void setAdditionalConstraints(const BoxConstraints& c);
  const char* debugName() const override { return "RenderConstrainedBox"; }

 protected:
  void performLayout() override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;

 private:
  // Used twice: merged with the parent's constraints in layout, and on its own to bound the
  // intrinsic sizes, where no parent constraints exist.
  BoxConstraints additional_;
};

// Sizes the child to its intrinsic width, rounded up to a step when given.
class RenderIntrinsicWidth : public RenderProxyBox {
 public:
  explicit RenderIntrinsicWidth(std::optional<double> stepWidth) : stepWidth_(stepWidth) {}
  void setStepWidth(std::optional<double> step);

 protected:
  void performLayout() override;
  // Layout picks the width from the child's maximum intrinsic width and does not ask for the
  // minimum, so both queries give the same answer.
  double computeMinIntrinsicWidth(double height) const override { return computeMaxIntrinsicWidth(height); }
  double computeMaxIntrinsicWidth(double height) const override;

 private:
  double stepped(double width) const;
  // Empty, zero or negative means the intrinsic width is used without rounding.
  std::optional<double> stepWidth_;
};

// Insets the child: the padding is taken from the constraints on the way down and added to the
// child's size on the way up. Intrinsic sizes do the same, so a parent that asks beforehand gets
// an answer that matches the layout.
class RenderPadding : public RenderProxyBox {
 public:
  explicit RenderPadding(EdgeInsets padding) : padding_(padding) {}
  void setPadding(const EdgeInsets& padding);
  const char* debugName() const override { return "RenderPadding"; }

 protected:
  void performLayout() override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;

 private:
  EdgeInsets padding_;
};

// Places the child by an alignment; shrink-wraps a dimension with a factor or
// without bounds.
class RenderPositionedBox : public RenderProxyBox {
 public:
  RenderPositionedBox(Alignment alignment, std::optional<double> widthFactor, std::optional<double> heightFactor)
      : alignment_(alignment), widthFactor_(widthFactor), heightFactor_(heightFactor) {}
  // All three values affect size or placement, which are both settled in performLayout, so a
  // change to one of them marks layout.
  void configure(Alignment alignment, std::optional<double> widthFactor, std::optional<double> heightFactor);
  const char* debugName() const override { return "RenderPositionedBox"; }

 protected:
  void performLayout() override;

 private:
  Alignment alignment_;
  // When set, the box is this multiple of the child's width, within the constraints. When empty,
  // it fills a bounded width and takes the child's width in an unbounded one.
  std::optional<double> widthFactor_;
  std::optional<double> heightFactor_;
};

// Scales and places the child by a box fit.
class RenderFittedBox : public RenderProxyBox {
 public:
  RenderFittedBox(BoxFit fit, Alignment alignment, Clip clip) : fit_(fit), alignment_(alignment), clip_(clip) {}
  void configure(BoxFit fit, Alignment alignment, Clip clip);
  // Ignores which child is asked about, as there is at most one. It must give the same mapping as
  // paint.
  void applyPaintTransform(const RenderObject& child, Matrix4& transform) const override;

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  // Computed afresh from the two sizes on each call, so it is meaningful only after layout.
  Matrix4 childTransform() const;
  BoxFit fit_;
  Alignment alignment_;
  // Clip::none lets a scaled child draw beyond this box.
  Clip clip_;
};

// Paints a decoration over its whole area and then the child on top. Size and child placement are
// those of the plain proxy box.
class RenderDecoratedBox : public RenderProxyBox {
 public:
  explicit RenderDecoratedBox(BoxDecoration decoration) : decoration_(std::move(decoration)) {}
  void setDecoration(BoxDecoration decoration);
  const char* debugName() const override { return "RenderDecoratedBox"; }

 protected:
  void paint(PaintingContext& context, Offset offset) override;
  // Only a colour makes the box's own area count as hit. With a border or other decoration alone,
  // a point that misses the child passes on to what lies behind.
  bool hitTestSelf(Offset) override { return decoration_.color.has_value(); }

 private:
  BoxDecoration decoration_;
};

// A raised shape: a shadow for its elevation, a fill, and the child clipped
// to the shape.
class RenderPhysicalModel : public RenderProxyBox {
 public:
  struct Style {
    Color color;
    // Drawn weaker than given, since paint scales its opacity.
    Color shadowColor = Colors::black;
    // No shadow is drawn at zero or below.
    double elevation = 0;
    BoxShape shape = BoxShape::rectangle;
    BorderRadius borderRadius;
    // Applies to the child alone. The fill and the shadow are drawn either way.
    Clip clip = Clip::none;
    // The defaulted comparison covers each field, so a field added later is noticed by setStyle
    // without further work.
    friend bool operator==(const Style&, const Style&) = default;
  };
  explicit RenderPhysicalModel(Style style) : style_(style) {}
  void setStyle(const Style& style);
  const char* debugName() const override { return "RenderPhysicalModel"; }

 protected:
  void paint(PaintingContext& context, Offset offset) override;
  // The whole rectangle counts as hit, including corners outside a rounded or circular outline.
  bool hitTestSelf(Offset) override { return true; }

 private:
  Style style_;
};

// Paints its child through a layer of the given opacity. At 1 or more the child is painted
// directly, and at 0 or less it is not painted, though it keeps its place in layout and can still
// be hit.
class RenderOpacity : public RenderProxyBox {
 public:
  explicit RenderOpacity(double opacity) : opacity_(opacity) {}
  void setOpacity(double opacity);
  double opacity() const { return opacity_; }

 protected:
  void paint(PaintingContext& context, Offset offset) override;

 private:
  double opacity_;
};

// Clips painting and hit testing to a rectangle, rounded rectangle or path.
class RenderClip : public RenderProxyBox {
 public:
  using Clipper = std::function<Path(Size)>;
  explicit RenderClip(Clipper clipper, Clip behavior = Clip::antiAlias)
      : clipper_(std::move(clipper)), behavior_(behavior) {}
  void setClipper(Clipper clipper, Clip behavior);
  // The three factories return functions of the size, so the shape follows the box when layout
  // changes it and no new clipper has to be set.
  static Clipper rect();
  static Clipper rrect(BorderRadius radius);
  static Clipper oval();

 protected:
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTest(HitTestResult& result, Offset position) override;

 private:
  // Called with the box's size on each paint and hit test, and returns a path in local
  // coordinates. An empty function means no clipping.
  Clipper clipper_;
  Clip behavior_;
};

// Draws its child through a matrix without affecting layout: the box keeps the child's
// untransformed size, and siblings are placed as if nothing had moved. When an alignment is given,
// the matrix acts around that point of the box instead of its top left corner.
class RenderTransform : public RenderProxyBox {
 public:
  RenderTransform(Matrix4 transform, std::optional<Alignment> alignment, bool transformHitTests)
      : transform_(transform), alignment_(alignment), transformHitTests_(transformHitTests) {}
  void configure(Matrix4 transform, std::optional<Alignment> alignment, bool transformHitTests);
  void applyPaintTransform(const RenderObject& child, Matrix4& transform) const override;
  // The child may be drawn outside this box; hits follow where it is drawn.
  bool hitTest(HitTestResult& result, Offset position) override { return hitTestChildren(result, position); }

 protected:
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(HitTestResult& result, Offset position) override;

 private:
  // Depends on the current size when an alignment is set, so it is worked out on each use and not
  // stored.
  Matrix4 effectiveTransform() const;
  Matrix4 transform_;
  std::optional<Alignment> alignment_;
  // When false, pointers find the child at its untransformed place.
  bool transformHitTests_;
};

// Paints with code: behind the child and/or in front of it.
class CustomPainter {
 public:
  virtual ~CustomPainter() = default;
  // The canvas is already moved so that zero is the box's top left corner. The painter is const
  // and may be shared, so it should draw from its fields and the given size alone.
  virtual void paint(Canvas& canvas, Size size) const = 0;
  // Whether a new painter draws differently from `oldPainter`.
  virtual bool shouldRepaint(const CustomPainter& /*oldPainter*/) const { return true; }
  // Receives a position local to the box. The default makes the whole box count as hit as soon as
  // it has a painter.
  virtual bool hitTest(Offset /*position*/) const { return true; }
};

// Draws one painter behind the child and another in front. It takes the child's size, or the
// preferred size within the constraints when there is no child. The painters' own hit tests are
// asked only after the child has missed.
class RenderCustomPaint : public RenderProxyBox {
 public:
  RenderCustomPaint(std::shared_ptr<const CustomPainter> painter, std::shared_ptr<const CustomPainter> foreground,
                    Size preferredSize)
      : painter_(std::move(painter)), foreground_(std::move(foreground)), preferredSize_(preferredSize) {}
  void configure(std::shared_ptr<const CustomPainter> painter, std::shared_ptr<const CustomPainter> foreground,
                 Size preferredSize);

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override;
  bool hitTestSelf(Offset position) override;

 private:
  // May be null, as may the foreground, and each is then skipped in painting and hit testing.
  std::shared_ptr<const CustomPainter> painter_;
  std::shared_ptr<const CustomPainter> foreground_;
  Size preferredSize_;
};

// Neither it nor its subtree is hit while ignoring; boxes behind may be.
class RenderIgnorePointer : public RenderProxyBox {
 public:
  explicit RenderIgnorePointer(bool ignoring) : ignoring_(ignoring) {}
  void setIgnoring(bool ignoring) { ignoring_ = ignoring; }
  bool hitTest(HitTestResult& result, Offset position) override {
    return !ignoring_ && RenderProxyBox::hitTest(result, position);
  }

 private:
  bool ignoring_;
};

// While absorbing, hits stop here: the subtree and boxes behind get none.
class RenderAbsorbPointer : public RenderProxyBox {
 public:
  explicit RenderAbsorbPointer(bool absorbing) : absorbing_(absorbing) {}
  void setAbsorbing(bool absorbing) { absorbing_ = absorbing; }
  bool hitTest(HitTestResult& result, Offset position) override {
    // Returns true without adding anything to the result. That stops the search among boxes
    // behind, while ancestors still add themselves because a child reported a hit.
    return absorbing_ ? size().contains(position) : RenderProxyBox::hitTest(result, position);
  }

 private:
  bool absorbing_;
};

// Lays the child out but neither paints nor hit tests it while offstage.
class RenderOffstage : public RenderProxyBox {
 public:
  explicit RenderOffstage(bool offstage) : offstage_(offstage) {}
  void setOffstage(bool offstage);
  bool hitTest(HitTestResult& result, Offset position) override {
    return !offstage_ && RenderProxyBox::hitTest(result, position);
  }

 protected:
  void performLayout() override;
  void paint(PaintingContext& context, Offset offset) override {
    // The child was laid out all the same, so it has a current size as soon as it is shown.
    if (!offstage_) RenderProxyBox::paint(context, offset);
  }
  // A hidden child must claim no room, so all four intrinsic sizes are zero, in line with the
  // smallest size chosen in performLayout.
  double computeMinIntrinsicWidth(double h) const override { return offstage_ ? 0 : RenderProxyBox::computeMinIntrinsicWidth(h); }
  double computeMaxIntrinsicWidth(double h) const override { return offstage_ ? 0 : RenderProxyBox::computeMaxIntrinsicWidth(h); }
  double computeMinIntrinsicHeight(double w) const override { return offstage_ ? 0 : RenderProxyBox::computeMinIntrinsicHeight(w); }
  double computeMaxIntrinsicHeight(double w) const override { return offstage_ ? 0 : RenderProxyBox::computeMaxIntrinsicHeight(w); }

 private:
  bool offstage_;
};

// Paints its subtree into its own layer, reused until the subtree repaints.
class RenderRepaintBoundary : public RenderProxyBox {
 public:
  // Layout and hit testing stay those of the plain proxy. This answer is the only thing the class
  // changes for painting.
  bool isRepaintBoundary() const override { return true; }
  const char* debugName() const override { return "RenderRepaintBoundary"; }
};

// Calls back during layout with the constraints, so the child can be built
// for them (layout builders).
class RenderConstraintsCallback : public RenderProxyBox {
 public:
  using Callback = std::function<void(const BoxConstraints&)>;
  // Only stores the callback and marks nothing. It runs at the next performLayout, so a caller
  // that needs it sooner has to mark layout itself.
  void setCallback(Callback callback) { callback_ = std::move(callback); }

 protected:
  void performLayout() override;

 private:
  Callback callback_;
};

}  // namespace ui
