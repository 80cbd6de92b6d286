#pragma once

#include "controls/theatre_controller.h"
#include "controls/theatre_intent.h"
#include "controls/theatre_traversal.h"
#include "ui/foundation/future.h"

namespace folivra {

// Moves the selection by an arrow key, as the user's selection, which
// scrolls the row into view and takes the focus.
template <class X>
void handleTheatreTraversalIntent(TheatreController<X>& controller, TraversalDirection direction) {
  const auto& records = controller.records();
  const std::optional<X>& selected = controller.selectedItem();
  TraversalLayout layout{
      .layoutType = controller.layoutType,
      .scrollAxis = controller.scrollAxis,
      .count = static_cast<int>(records.size()),
      .selectedIndex = selected ? controller.indexOfItem(*selected) : -1,
      .rectAt = [&records](int index) { return records[index]->localRect(); },
  };
  if (std::optional<int> target = theatreTraversalTarget(layout, direction)) {
    controller.selectItemByUser(records[*target]->data());
  }
}

// The meaning of every intent that reaches a theatre. Each command goes to
// the owner's handler first; only traversal and deletion fall back to a
// built-in action, and undo and redo go straight to the undo manager.
template <class X>
class TheatreActions {
 public:
  explicit TheatreActions(TheatreController<X>& controller) : controller_(controller) {}

  // Performs the intent's action; false when the theatre has none for it.
  bool invoke(const TheatreIntent& intent) {
    switch (intent.kind) {
      case TheatreIntentKind::undo:
        ui::unawaited(controller_.undoManager().undo(), "theatre undo");
        return true;
      case TheatreIntentKind::redo:
        ui::unawaited(controller_.undoManager().redo(), "theatre redo");
        return true;
      case TheatreIntentKind::directionalFocus:
        if (!askOwner(intent)) handleTheatreTraversalIntent(controller_, intent.direction);
        return true;
      case TheatreIntentKind::deleteSelection:
        if (!askOwner(intent)) deleteSelection();
        return true;
      default:
        if (!isTheatreIntent(intent.kind)) return false;
        askOwner(intent);
        return true;
    }
  }

 private:
  bool askOwner(const TheatreIntent& intent) {
    return controller_.intentHandler && controller_.intentHandler(intent);
  }

  void deleteSelection() {
    const std::optional<X>& selected = controller_.selectedItem();
    if (!selected) return;
    if (auto record = controller_.toInternalItemOrNull(*selected)) controller_.deleteInternal({record});
  }

  TheatreController<X>& controller_;
};

}  // namespace folivra
