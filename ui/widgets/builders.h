#pragma once

#include <functional>

#include "ui/rendering/box_constraints.h"
#include "ui/widgets/render_object_widget.h"

namespace ui {

// Builds its child with a context of its own.
class Builder : public StatelessWidget {
 public:
  struct Args {
    Key key;
    std::function<WidgetRef(BuildContext&)> builder;
  };
  explicit Builder(Args args);
  WidgetRef build(BuildContext& context) const override;
  std::function<WidgetRef(BuildContext&)> builder;
};

// Builds its child during layout, for the constraints it is given.
class LayoutBuilder : public RenderObjectWidget {
 public:
  using BuilderFunction = std::function<WidgetRef(BuildContext&, const BoxConstraints&)>;
  struct Args {
    Key key;
    BuilderFunction builder;
  };
  explicit LayoutBuilder(Args args);
  std::unique_ptr<Element> createElement() const override;
  std::unique_ptr<RenderObject> createRenderObject(BuildContext& context) const override;
  BuilderFunction builder;
};

}  // namespace ui
