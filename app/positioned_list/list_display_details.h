#pragma once

#include <memory>
#include <string>

#include "positioned_list/item_positions_listener.h"
#include "ui/widgets/key.h"
#include "ui/widgets/scroll_controller.h"

namespace folivra {

// One inner list of a positioned list: where it is centred and anchored,
// its scroll controller and positions, and the key that keeps its state
// when the two inner lists swap roles ("Ping" and "Pong").
struct ListDisplayDetails {
  explicit ListDisplayDetails(const std::string& name) : key(ui::ValueKey<std::string>(name)) {}

  ItemPositionsNotifier itemPositionsNotifier;
  // Its offset is not remembered anywhere: the list keeps its top item in
  // the page storage instead.
  std::unique_ptr<ui::ScrollController> scrollController = std::make_unique<ui::ScrollController>();
  int target = 0;
  double alignment = 0;
  ui::Key key;
};

}  // namespace folivra
