/*
 * Declares widgets that give one child a single layout, painting, clipping or pointer effect, and
 * Container, which combines several of them. Except in Container, key and child go to the base
 * class and the settings stay in public fields. createRenderObject makes a render object from
 * those fields, and updateRenderObject pushes a newer widget's fields into the existing object, so
 * it survives rebuilds. Center and the rectangle, rounded and oval clips only choose arguments for
 * their base class and inherit both methods.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/painting/box_fit.h"
#include "ui/painting/decoration.h"
#include "ui/rendering/box_constraints.h"
#include "ui/rendering/custom_layout.h"
#include "ui/rendering/proxy_box.h"
#include "ui/widgets/render_object_widget.h"

// Single-child layout and painting widgets. Each takes one parameter struct:
//   Padding({.padding = EdgeInsets::all(8), .child = Text("Hi")})

namespace ui {

// Fixes the width, the height or both. The two are independent: SizedBox({.width = 100}) leaves
// the height to the parent and the child.
class SizedBox : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::optional<double> width;
    std::optional<double> height;
    WidgetRef child;
  };
  explicit SizedBox(Args args);
  // The child may be null, which turns the box into plain spacing.
  static SizedBox square(double side, WidgetRef child = nullptr);
  static SizedBox expand(WidgetRef child = nullptr);
  // Asks for 0 by 0, for places that require a widget when nothing should show.
  static SizedBox shrink();
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  std::optional<double> width, height;
};

// Unlike SizedBox it can give a range, such as a width between 40 and 200.
class ConstrainedBox : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    BoxConstraints constraints;
    WidgetRef child;
  };
  explicit ConstrainedBox(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  BoxConstraints constraints;
};

// Insets its child. Default insets add nothing, and Container leaves this widget out when its
// insets equal them.
class Padding : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    EdgeInsets padding;
    WidgetRef child;
  };
  explicit Padding(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  EdgeInsets padding;
};

// Places its child within its own box. The factors are optional, so an unset one is passed on as
// unset and not as 0.
class Align : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Alignment alignment = Alignment::center();
    std::optional<double> widthFactor;
    std::optional<double> heightFactor;
    WidgetRef child;
  };
  explicit Align(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Alignment alignment;
  std::optional<double> widthFactor, heightFactor;
};

// An Align without a choice of alignment. It depends on the default in Align::Args, so changing
// that default would move the child of a Center as well.
class Center : public Align {
 public:
  struct Args {
    Key key;
    std::optional<double> widthFactor;
    std::optional<double> heightFactor;
    WidgetRef child;
  };
  explicit Center(Args args);
};

// Paints a flat rectangle behind its child; a border needs DecoratedBox.
class ColoredBox : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Color color;
    WidgetRef child;
  };
  explicit ColoredBox(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Color color;
};

// Holds the decoration by value, so the caller's copy need not outlive the widget. Room for a
// border is not added here; Container does that through its padding.
class DecoratedBox : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    BoxDecoration decoration;
    WidgetRef child;
  };
  explicit DecoratedBox(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  BoxDecoration decoration;
};

// The common box: margin, decoration or colour, size or constraints,
// padding and alignment of the child, in one widget.
class Container : public StatelessWidget {
 public:
  // An unset optional leaves its layer out of build, and so do zero padding and zero margin.
  // Nothing is wrapped around the child that was not asked for.
  struct Args {
    Key key;
    std::optional<Alignment> alignment;
    EdgeInsets padding;
    // A layer of its own inside the decoration, not a replacement for it. With both set, this
    // rectangle keeps its square corners over a rounded decoration unless clip is set.
    std::optional<Color> color;
    std::optional<BoxDecoration> decoration;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<BoxConstraints> constraints;
    EdgeInsets margin;
    // Takes effect only together with a decoration, whose outer path gives the shape.
    Clip clip = Clip::none;
    WidgetRef child;
  };
  explicit Container(Args args);
  WidgetRef build(BuildContext& context) const override;
  Args args;
};

// The settings are packed into one Style, which the render object receives whole both at creation
// and on update. Changing one value therefore means passing all of them again.
class PhysicalModel : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Color color = Colors::white;
    Color shadowColor = Colors::black;
    double elevation = 0;
    BoxShape shape = BoxShape::rectangle;
    BorderRadius borderRadius;
    Clip clip = Clip::none;
    WidgetRef child;
  };
  explicit PhysicalModel(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  RenderPhysicalModel::Style style;
};

// Runs from 0, invisible, to the default 1, which leaves the child as it is.
class Opacity : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    double opacity = 1;
    WidgetRef child;
  };
  explicit Opacity(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  double opacity;
};

// Clips its child to its box, a rounded box, an oval or a path.
class ClipPath : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    // Given the size of the box, returns the path to clip to. Working from the size lets the shape
    // follow the box when it is resized.
    RenderClip::Clipper clipper;
    Clip clip = Clip::antiAlias;
    WidgetRef child;
  };
  explicit ClipPath(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  RenderClip::Clipper clipper;
  Clip clip;
};

// Defaults to a hard edge where ClipPath and its other subclasses here smooth theirs, as a
// straight upright edge has no curve to smooth.
class ClipRect : public ClipPath {
 public:
  struct Args {
    Key key;
    Clip clip = Clip::hardEdge;
    WidgetRef child;
  };
  explicit ClipRect(Args args);
};

// The radius is turned into a clipper at construction and is not kept as a field, so a new radius
// arrives in a rebuild as a new clipper.
class ClipRRect : public ClipPath {
 public:
  struct Args {
    Key key;
    BorderRadius borderRadius;
    Clip clip = Clip::antiAlias;
    WidgetRef child;
  };
  explicit ClipRRect(Args args);
};

// The oval follows the size of the box, so a square box gives a circle.
class ClipOval : public ClipPath {
 public:
  struct Args {
    Key key;
    Clip clip = Clip::antiAlias;
    WidgetRef child;
  };
  explicit ClipOval(Args args);
};

// The scale and rotate factories work about the centre, whereas Args without an alignment works
// about the top left corner. The same matrix can therefore place the child differently depending
// on how the widget was made.
class Transform : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Matrix4 transform;
    // The point that stays put, within the child; nullopt: the top left corner.
    std::optional<Alignment> alignment;
    // When false, the child is hit where it was laid out and not where the matrix draws it.
    bool transformHitTests = true;
    WidgetRef child;
  };
  explicit Transform(Args args);
  static Transform scale(double scale, WidgetRef child);
  static Transform rotate(double radians, WidgetRef child);
  static Transform translate(Offset offset, WidgetRef child);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;
};

// Painters are shared and const. To change the drawing, rebuild with a new painter instead of
// altering one that a render object may still be using.
class CustomPaint : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    std::shared_ptr<const CustomPainter> painter;
    std::shared_ptr<const CustomPainter> foregroundPainter;
    // The size without a child, within the constraints.
    Size size;
    WidgetRef child;
  };
  explicit CustomPaint(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;
};

// Flipping the flag updates the same render object, so pointer handling can be switched without
// changing the shape of the tree or losing state below.
class IgnorePointer : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    bool ignoring = true;
    WidgetRef child;
  };
  explicit IgnorePointer(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  bool ignoring;
};

// Active by default, like IgnorePointer and Offstage: naming only a child already turns the effect
// on.
class AbsorbPointer : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    bool absorbing = true;
    WidgetRef child;
  };
  explicit AbsorbPointer(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  bool absorbing;
};

// Hides a child without removing it, so the states below live on and are there when it is shown
// again.
class Offstage : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    bool offstage = true;
    WidgetRef child;
  };
  explicit Offstage(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  bool offstage;
};

// Has no settings beyond key and child, hence no field and no update method.
class RepaintBoundary : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    WidgetRef child;
  };
  explicit RepaintBoundary(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
};

// The clip starts at none, so a child that the fit makes larger than the box is painted past its
// edges unless a clip is given.
class FittedBox : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    BoxFit fit = BoxFit::contain;
    Alignment alignment = Alignment::center();
    Clip clip = Clip::none;
    WidgetRef child;
  };
  explicit FittedBox(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  Args args;
};

// Sizes the child to its widest natural width, rounded up to a step.
class IntrinsicWidth : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    // With a step of 50 a natural width of 120 becomes 150; unset means no rounding.
    std::optional<double> stepWidth;
    WidgetRef child;
  };
  explicit IntrinsicWidth(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  std::optional<double> stepWidth;
};

// Lays out and places its child by a delegate (popups next to an anchor).
class CustomSingleChildLayout : public SingleChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    // Kept in the widget and given to the render object at creation and again on each update, so a
    // rebuild can bring a new anchor position.
    SingleChildLayoutDelegate delegate;
    WidgetRef child;
  };
  explicit CustomSingleChildLayout(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override;
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override;
  SingleChildLayoutDelegate delegate;
};

}  // namespace ui
