#pragma once

#include "controls/container_views/theatre_widget.h"
#include "controls/table_view_controller.h"

namespace folivra {

// A horizontal strip of rows (the window's tabs) over a table view
// controller; it takes no focus, so its keys reach nobody.
template <class X>
class UITableView : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    UITableViewController<X>* controller = nullptr;
    TheatreItemBuilder<X> itemBuilder;
    TheatreItemBuilder<X> placeholderBuilder;
    TheatreDragFactory<X> createDrag;
  };
  explicit UITableView(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext&) const override {
    return TheatreWidget<X>({
        .controller = args.controller,
        .itemBuilder = args.itemBuilder,
        .placeholderBuilder = args.placeholderBuilder,
        .createDrag = args.createDrag,
    });
  }
  Args args;
};

}  // namespace folivra
