#pragma once

#include <memory>
#include <optional>

#include "positioned_list/item_positions_listener.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/scroll_controller.h"

namespace folivra {

// One inner list of a ScrollablePositionedList: item `centerIndex` starts
// at `anchor` times the view's height from its top when the offset is 0, the
// items before it above, the others below. After each frame in which it
// scrolled, started or changed, it sets the positions of its built items
// into `itemPositionsNotifier`.
class PositionedList : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    int itemCount = 0;
    ui::IndexedWidgetBuilder itemBuilder;
    ui::ScrollController* controller = nullptr;
    ItemPositionsNotifier* itemPositionsNotifier = nullptr;
    int centerIndex = 0;
    double anchor = 0;
    std::optional<double> cacheExtent;
  };
  explicit PositionedList(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
