#pragma once

#include <functional>
#include <optional>

#include "ui/widgets/lazy_viewport_widget.h"
#include "ui/widgets/scroll_controller.h"

namespace ui {

// A lazily built list whose rows the user reorders by dragging them with the
// mouse along the list (touch drags scroll it). While a row is dragged the
// rows it passes make room for it; on release `onReorder` gets the row's old
// index and its new index counted in the list before the row is taken out,
// so a row moved down by one reports oldIndex + 2. The owner reorders its
// data and rebuilds.
class ReorderableListView : public StatefulWidget {
 public:
  struct Args {
    Key key;
    Axis scrollDirection = Axis::vertical;
    ScrollController* controller = nullptr;
    std::optional<double> itemExtent;
    int itemCount = 0;
    IndexedWidgetBuilder itemBuilder;
    std::function<void(int oldIndex, int newIndex)> onReorder;
  };
  explicit ReorderableListView(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<StateBase> createState() const override;
  Args args;
};

}  // namespace ui
