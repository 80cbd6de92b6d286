#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "positioned_list/item_positions_listener.h"
#include "ui/animation/curves.h"
#include "ui/foundation/event_loop.h"
#include "ui/foundation/future.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/lazy_viewport_widget.h"

namespace folivra {

class ScrollablePositionedListState;

// Brings an item of the positioned list it is attached to to the top of the
// view. A list attaches its controller for as long as it is in the tree.
class ItemScrollController {
 public:
  bool isAttached() const { return list_ != nullptr; }
  // Completes when the scroll has ended; at once when the controller is not
  // attached or the list is empty. An index past the end means the last.
  ui::Future<void> scrollTo(int index, ui::Duration duration, ui::Curve curve = ui::Curves::linear);

 private:
  friend class ScrollablePositionedListState;
  ScrollablePositionedListState* list_ = nullptr;
};

// A vertical list of `itemCount` items built on demand that can open at an
// item, scroll to an item and publish where its visible items are. A target
// already built (within the cache extent) is scrolled to; a farther one
// comes in a second list that cross-fades over the first while both move
// the same way. The top visible item is kept in the nearest page storage,
// so a list built again there opens where it was.
class ScrollablePositionedList : public ui::StatefulWidget {
 public:
  struct Args {
    ui::Key key;
    int itemCount = 0;
    ui::IndexedWidgetBuilder itemBuilder;
    ItemScrollController* itemScrollController = nullptr;
    ItemPositionsNotifier* itemPositionsNotifier = nullptr;
    int initialScrollIndex = 0;
    // The key of the top visible item in the page storage, for screens with
    // more than one list under one storage.
    std::string storageKey = "ScrollablePositionedList";
  };
  explicit ScrollablePositionedList(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

}  // namespace folivra
