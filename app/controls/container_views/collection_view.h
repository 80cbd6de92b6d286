#pragma once

#include "controls/collection_view_controller.h"
#include "controls/container_views/theatre_widget.h"

namespace folivra {

// A grid of cells (the page organizer's thumbnails) over a collection view
// controller; `didFinishLayout` names the cells built after each layout.
template <class X>
class UICollectionView : public ui::StatelessWidget {
 public:
  struct Args {
    ui::Key key;
    UICollectionViewController<X>* controller = nullptr;
    TheatreItemBuilder<X> itemBuilder;
    std::function<void(int first, int last)> didFinishLayout;
    TheatreDragFactory<X> createDrag;
  };
  explicit UICollectionView(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  ui::WidgetRef build(ui::BuildContext&) const override {
    return TheatreWidget<X>({
        .controller = args.controller,
        .itemBuilder = args.itemBuilder,
        .didFinishLayout = args.didFinishLayout,
        .createDrag = args.createDrag,
    });
  }
  Args args;
};

}  // namespace folivra
