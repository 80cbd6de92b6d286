/*
 * Connects the single-child widgets to their render objects. A typical constructor moves key and
 * child into the base class and keeps the other settings; createRenderObject builds the render
 * class from them, and updateRenderObject writes them into the existing object after a rebuild.
 * Both methods must use the same render class and the same settings, or a rebuilt widget would
 * differ from a fresh one. Container has no render object of its own: its build nests the other
 * widgets around the child.
 */
#include "ui/widgets/box_widgets.h"

namespace ui {

namespace {
// Unchecked downcast for updateRenderObject. It relies on the framework handing back an object
// made by the same widget class, so R must be the class named in that widget's createRenderObject;
// another render class would compile and be undefined behaviour.
template <class R>
R& as(RenderObject& renderObject) {
  return static_cast<R&>(renderObject);
}
}  // namespace

SizedBox::SizedBox(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), width(a.width), height(a.height) {}
SizedBox SizedBox::square(double side, WidgetRef child) { return SizedBox({.width = side, .height = side, .child = std::move(child)}); }
SizedBox SizedBox::expand(WidgetRef child) {
  // Infinity asks for all the room there is, so the parent has to bound both axes.
  return SizedBox({.width = kInfinity, .height = kInfinity, .child = std::move(child)});
}
SizedBox SizedBox::shrink() { return SizedBox({.width = 0, .height = 0}); }
std::unique_ptr<RenderObject> SizedBox::createRenderObject(BuildContext&) const {
  // The optionals go in as they are, which keeps an absent size distinct from 0: a width of 0
  // collapses the box, while no width leaves that axis free.
  return std::make_unique<RenderConstrainedBox>(BoxConstraints::tightFor(width, height));
}
void SizedBox::updateRenderObject(BuildContext&, RenderObject& r) const {
  // The constraints are made anew from both fields, so a width dropped in a rebuild is dropped
  // here too.
  as<RenderConstrainedBox>(r).setAdditionalConstraints(BoxConstraints::tightFor(width, height));
}

ConstrainedBox::ConstrainedBox(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), constraints(a.constraints) {}
std::unique_ptr<RenderObject> ConstrainedBox::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderConstrainedBox>(constraints);
}
void ConstrainedBox::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderConstrainedBox>(r).setAdditionalConstraints(constraints);
}

Padding::Padding(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), padding(a.padding) {}
std::unique_ptr<RenderObject> Padding::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderPadding>(padding);
}
void Padding::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderPadding>(r).setPadding(padding); }

Align::Align(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      alignment(a.alignment),
      widthFactor(a.widthFactor),
      heightFactor(a.heightFactor) {}
std::unique_ptr<RenderObject> Align::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderPositionedBox>(alignment, widthFactor, heightFactor);
}
void Align::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderPositionedBox>(r).configure(alignment, widthFactor, heightFactor);
}

// The alignment is left out, so Align's default applies. Designated initializers have to follow
// the order in which Align::Args declares its fields.
Center::Center(Args a)
    : Align({.key = std::move(a.key),
             .widthFactor = a.widthFactor,
             .heightFactor = a.heightFactor,
             .child = std::move(a.child)}) {}

namespace {
class RenderColoredBox : public RenderProxyBox {
 public:
  explicit RenderColoredBox(Color color) : color_(color) {}
  void setColor(Color color) {
    // A rebuild often brings the same colour, and returning early spares a repaint. A real change
    // marks paint only, because colour has no effect on size.
    if (color == color_) return;
    color_ = color;
    markNeedsPaint();
  }

 protected:
  void paint(PaintingContext& context, Offset offset) override {
    // The fill is drawn first so that the child ends up on top. At alpha 0 the rectangle would not
    // show and is skipped, but the child is still painted.
    if (color_.alpha() > 0) context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), Paint{.color = color_});
    RenderProxyBox::paint(context, offset);
  }
  // The box counts as hit even where the child takes nothing and even when its colour is fully
  // transparent.
  bool hitTestSelf(Offset) override { return true; }

 private:
  Color color_;
};
}  // namespace

ColoredBox::ColoredBox(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), color(a.color) {}
std::unique_ptr<RenderObject> ColoredBox::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderColoredBox>(color);
}
void ColoredBox::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderColoredBox>(r).setColor(color); }

DecoratedBox::DecoratedBox(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), decoration(std::move(a.decoration)) {}
std::unique_ptr<RenderObject> DecoratedBox::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderDecoratedBox>(decoration);
}
void DecoratedBox::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderDecoratedBox>(r).setDecoration(decoration);
}

// Only the key is moved out before args takes the rest, so args.child is intact and build reads it
// from there.
Container::Container(Args a) : StatelessWidget(std::move(a.key)), args(std::move(a)) {}

// Wraps the child from the inside out, and the order of the steps decides the look: padding lies
// within the colour, and the margin lies outside the fixed size. A width of 100 with a margin of
// 10 on each side thus takes up 120.
WidgetRef Container::build(BuildContext&) const {
  WidgetRef current = args.child;
  // A width, height or constraints alone is enough to skip this, as the size then comes from the
  // ConstrainedBox further down. Padding, colour or margin do not stop an empty container from
  // filling.
  if (!current && !args.constraints && !args.width && !args.height) {
    // An empty container fills what it is given.
    current = ConstrainedBox({.constraints = BoxConstraints::expand()});
  }
  if (args.alignment) current = Align({.alignment = *args.alignment, .child = current});
  // The border takes room inside the decorated box, so its dimensions are added to the padding to
  // keep the child off it: padding 8 and a border of 2 on each side give 10. The decoration is
  // tested first because reading through an empty optional is undefined.
  EdgeInsets inner = args.padding + (args.decoration && args.decoration->border ? args.decoration->border->dimensions() : EdgeInsets{});
  if (inner != EdgeInsets{}) current = Padding({.padding = inner, .child = current});
  // Applied after the padding, so the colour covers the padded area too.
  if (args.color) current = ColoredBox({.color = *args.color, .child = current});
  // The clip shape comes from the decoration, so clip has no effect without one. The decoration is
  // wrapped around the clip afterwards and is not cut by it.
  if (args.clip != Clip::none && args.decoration) {
    // The clipper captures its own copy, since it can be called for layout sizes long after this
    // build and must not depend on this Container still existing.
    BoxDecoration shape = *args.decoration;
    current = ClipPath({.clipper = [shape](Size s) { return shape.outerPath(Rect::fromOffsetSize({}, s)); },
                        .clip = args.clip,
                        .child = current});
  }
  if (args.decoration) current = DecoratedBox({.decoration = *args.decoration, .child = current});
  std::optional<BoxConstraints> constraints = args.constraints;
  if (args.width || args.height) {
    // An explicit size is fitted into the given constraints instead of replacing them: a width of
    // 300 under a maximum of 200 becomes 200.
    BoxConstraints tight = BoxConstraints::tightFor(args.width, args.height);
    constraints = constraints ? tight.enforce(*constraints) : tight;
  }
  if (constraints) current = ConstrainedBox({.constraints = *constraints, .child = current});
  if (args.margin != EdgeInsets{}) current = Padding({.padding = args.margin, .child = current});
  // Not null even without a child: either the filling box was made at the top or a size or
  // constraint added a ConstrainedBox.
  return current;
}

// The style is filled by position, so these values must stay in the order of the fields of
// RenderPhysicalModel::Style. The two colours are neighbours of one type, and swapping them would
// still compile.
PhysicalModel::PhysicalModel(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)),
      style{a.color, a.shadowColor, a.elevation, a.shape, a.borderRadius, a.clip} {}
std::unique_ptr<RenderObject> PhysicalModel::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderPhysicalModel>(style);
}
void PhysicalModel::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderPhysicalModel>(r).setStyle(style); }

Opacity::Opacity(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), opacity(a.opacity) {}
std::unique_ptr<RenderObject> Opacity::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderOpacity>(opacity);
}
void Opacity::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderOpacity>(r).setOpacity(opacity); }

ClipPath::ClipPath(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), clipper(std::move(a.clipper)), clip(a.clip) {}
// ClipRect, ClipRRect and ClipOval inherit this method and the update below; they differ only in
// the clipper they pass up.
std::unique_ptr<RenderObject> ClipPath::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderClip>(clipper, clip);
}
void ClipPath::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderClip>(r).setClipper(clipper, clip); }

// The clip is passed on explicitly, so the default of this class's own Args wins over that of
// ClipPath.
ClipRect::ClipRect(Args a)
    : ClipPath({.key = std::move(a.key), .clipper = RenderClip::rect(), .clip = a.clip, .child = std::move(a.child)}) {}
ClipRRect::ClipRRect(Args a)
    : ClipPath({.key = std::move(a.key),
                .clipper = RenderClip::rrect(a.borderRadius),
                .clip = a.clip,
                .child = std::move(a.child)}) {}
ClipOval::ClipOval(Args a)
    : ClipPath({.key = std::move(a.key), .clipper = RenderClip::oval(), .clip = a.clip, .child = std::move(a.child)}) {}

// The base class takes key and child before args is filled, so those two are moved from in args.
// Read the child through the base class; the same holds for CustomPaint and FittedBox.
Transform::Transform(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), args(std::move(a)) {}
// Scales both axes alike about the centre: at scale 2 a child 100 wide grows by 50 on each side.
Transform Transform::scale(double scale, WidgetRef child) {
  return Transform({.transform = Matrix4::scaling(scale, scale), .alignment = Alignment::center(), .child = std::move(child)});
}
// The angle is in radians, so a quarter turn is pi / 2.
Transform Transform::rotate(double radians, WidgetRef child) {
  return Transform({.transform = Matrix4::rotationZ(radians), .alignment = Alignment::center(), .child = std::move(child)});
}
// A pure shift comes out the same about any point, so no alignment is needed.
Transform Transform::translate(Offset offset, WidgetRef child) {
  return Transform({.transform = Matrix4::translation(offset.dx, offset.dy), .child = std::move(child)});
}
std::unique_ptr<RenderObject> Transform::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderTransform>(args.transform, args.alignment, args.transformHitTests);
}
void Transform::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderTransform>(r).configure(args.transform, args.alignment, args.transformHitTests);
}

CustomPaint::CustomPaint(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), args(std::move(a)) {}
std::unique_ptr<RenderObject> CustomPaint::createRenderObject(BuildContext&) const {
  // A painter the caller did not set is a null pointer and is handed on as such.
  return std::make_unique<RenderCustomPaint>(args.painter, args.foregroundPainter, args.size);
}
void CustomPaint::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderCustomPaint>(r).configure(args.painter, args.foregroundPainter, args.size);
}

IgnorePointer::IgnorePointer(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), ignoring(a.ignoring) {}
std::unique_ptr<RenderObject> IgnorePointer::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderIgnorePointer>(ignoring);
}
void IgnorePointer::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderIgnorePointer>(r).setIgnoring(ignoring); }

AbsorbPointer::AbsorbPointer(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), absorbing(a.absorbing) {}
std::unique_ptr<RenderObject> AbsorbPointer::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderAbsorbPointer>(absorbing);
}
void AbsorbPointer::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderAbsorbPointer>(r).setAbsorbing(absorbing);
}

// The child goes to the base class whatever the flag says, so it stays part of the tree while
// offstage.
Offstage::Offstage(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), offstage(a.offstage) {}
std::unique_ptr<RenderObject> Offstage::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderOffstage>(offstage);
}
void Offstage::updateRenderObject(BuildContext&, RenderObject& r) const { as<RenderOffstage>(r).setOffstage(offstage); }

RepaintBoundary::RepaintBoundary(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)) {}
// There is no setting a rebuild could change, so the base class's updateRenderObject is enough.
std::unique_ptr<RenderObject> RepaintBoundary::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderRepaintBoundary>();
}

FittedBox::FittedBox(Args a) : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), args(std::move(a)) {}
std::unique_ptr<RenderObject> FittedBox::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderFittedBox>(args.fit, args.alignment, args.clip);
}
void FittedBox::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderFittedBox>(r).configure(args.fit, args.alignment, args.clip);
}

IntrinsicWidth::IntrinsicWidth(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), stepWidth(a.stepWidth) {}
std::unique_ptr<RenderObject> IntrinsicWidth::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderIntrinsicWidth>(stepWidth);
}
// Clearing the step in a rebuild passes an empty optional on, which ends the rounding.
void IntrinsicWidth::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderIntrinsicWidth>(r).setStepWidth(stepWidth);
}

CustomSingleChildLayout::CustomSingleChildLayout(Args a)
    : SingleChildRenderObjectWidget(std::move(a.key), std::move(a.child)), delegate(std::move(a.delegate)) {}
// The method is const, so the delegate cannot be moved out and remains in the widget for later
// updates.
std::unique_ptr<RenderObject> CustomSingleChildLayout::createRenderObject(BuildContext&) const {
  return std::make_unique<RenderCustomSingleChildLayoutBox>(delegate);
}
void CustomSingleChildLayout::updateRenderObject(BuildContext&, RenderObject& r) const {
  as<RenderCustomSingleChildLayoutBox>(r).setDelegate(delegate);
}

}  // namespace ui
