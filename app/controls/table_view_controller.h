#pragma once

#include "controls/theatre_controller.h"

namespace folivra {

// A horizontal list whose rows are tabs: it takes no keyboard focus,
// answers no intent (undo included, so it keeps no undo entries, which would
// hold every closed tab), and dragging a tab selects it.
template <class X>
class UITableViewController : public TheatreController<X> {
 public:
  // `isClosing` tells whether the owner is closing; animations then take no
  // time.
  UITableViewController(std::function<bool()> isClosing, std::vector<X> items, std::optional<X> selectedItem)
      : TheatreController<X>([](const TheatreIntent&) { return false; }, std::move(items), Axis::horizontal,
                             Axis::horizontal, nullptr,
                             {.canRequestFocus = false,
                              .isClosing = std::move(isClosing),
                              .recordsUndo = false,
                              .selectWhenDragging = true,
                              .selectedItem = std::move(selectedItem)}) {}
};

}  // namespace folivra
