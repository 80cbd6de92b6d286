#pragma once

#include <optional>

#include "ui/rendering/flex.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Children in a line: Row({.children = {a, b}}), Column({...}).
class Flex : public MultiChildRenderObjectWidget {
 public:
  struct Args {
    Key key;
    Axis direction = Axis::horizontal;
    MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
    MainAxisSize mainAxisSize = MainAxisSize::max;
    CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
    // Unset: the ambient Directionality.
    std::optional<TextDirection> textDirection;
    TextBaseline textBaseline = TextBaseline::alphabetic;
    Widgets children;
  };
  explicit Flex(Args args);
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  void updateRenderObject(BuildContext& context, RenderObject& renderObject) const override;
  Args args;

 private:
  RenderFlex::Config config(BuildContext& context) const;
};

struct LineArgs {
  Key key;
  MainAxisAlignment mainAxisAlignment = MainAxisAlignment::start;
  MainAxisSize mainAxisSize = MainAxisSize::max;
  CrossAxisAlignment crossAxisAlignment = CrossAxisAlignment::center;
  std::optional<TextDirection> textDirection;
  TextBaseline textBaseline = TextBaseline::alphabetic;
  Widgets children;
};

class Row : public Flex {
 public:
  using Args = LineArgs;
  explicit Row(Args args);
};

class Column : public Flex {
 public:
  using Args = LineArgs;
  explicit Column(Args args);
};

// Sets the flex factor and fit of its child in a Row, Column or Flex.
class Flexible : public ParentDataWidget {
 public:
  struct Args {
    Key key;
    int flex = 1;
    FlexFit fit = FlexFit::loose;
    WidgetRef child;
  };
  explicit Flexible(Args args);
  void applyParentData(RenderObject& renderObject) const override;
  int flex;
  FlexFit fit;
};

// A flexible child that must fill its share.
class Expanded : public Flexible {
 public:
  struct Args {
    Key key;
    int flex = 1;
    WidgetRef child;
  };
  explicit Expanded(Args args);
};

// Empty space that takes a flexible share.
class Spacer : public StatelessWidget {
 public:
  struct Args {
    Key key;
    int flex = 1;
  };
  Spacer();
  explicit Spacer(Args args);
  WidgetRef build(BuildContext& context) const override;
  int flex;
};

}  // namespace ui
