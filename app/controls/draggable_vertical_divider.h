#pragma once

#include <functional>

#include "ui/painting/color.h"
#include "ui/painting/geometry.h"
#include "ui/widgets/framework.h"

namespace folivra {

// The side of the strip on which the divider line sits.
enum class DraggableVerticalDividerAffinity { left, right };

// The draggable edge of a side panel: a strip with a one-pixel line on the
// `affinity` side and the left-right resize cursor. A touch, a pen or the
// mouse's primary button alone starts a drag at once; positions are in
// window coordinates.
class DraggableVerticalDivider : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    DraggableVerticalDividerAffinity affinity = DraggableVerticalDividerAffinity::right;
    double width = 0;
    ui::Color color;
    std::function<void(ui::Offset globalPosition)> onDragStart;
    std::function<void(ui::Offset globalPosition)> onDragUpdate;
  };
  explicit DraggableVerticalDivider(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
