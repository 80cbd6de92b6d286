#pragma once

#include <optional>

#include "ui/rendering/stack.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Children on top of each other, later ones in front.
class Stack : public MultiChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Alignment alignment = Alignment::topLeft();
    StackFit fit = StackFit::loose;
    Clip clip = Clip::hardEdge;
    Widgets children;
  };
  explicit Stack(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  RenderStack::Config config;
};

// Places its child in a Stack by edges and sizes.
class Positioned : public ParentDataWidget {
 public:
  struct Args {
    Key key;
    std::optional<double> left, top, right, bottom, width, height;
    WidgetRef child;
  };
  explicit Positioned(Args args);
  static Positioned fill(WidgetRef child);
  void applyParentData(RenderObject& renderObject) const override;
  Args args;
};

}  // namespace ui
