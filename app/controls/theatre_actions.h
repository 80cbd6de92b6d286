#pragma once

#include "actions/intents.h"
#include "controls/theatre_controller.h"
#include "controls/theatre_intent.h"
#include "controls/theatre_traversal.h"
#include "ui/foundation/future.h"
#include "ui/widgets/actions.h"

namespace folivra {

// Moves the selection by an arrow key, as the user's selection, which
// scrolls the row into view and takes the focus.
template <class X>
void handleTheatreTraversalIntent(TheatreController<X>& controller, ui::TraversalDirection direction) {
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

namespace theatre_actions_detail {

template <class X>
bool askOwner(TheatreController<X>& controller, const TheatreIntent& intent) {
  return controller.intentHandler && controller.intentHandler(intent);
}

// An action that hands the owner the theatre's form of the intent and
// ignores the answer.
template <class X, class I>
auto toOwner(TheatreController<X>* controller, TheatreIntentKind kind) {
  return ui::onIntent<I>([controller, kind](const I&) { askOwner(*controller, {kind}); });
}

}  // namespace theatre_actions_detail

// The meaning of every intent that reaches a theatre. Each command goes to
// the owner's handler first; only traversal and deletion fall back to a
// built-in action, and undo and redo go straight to the undo manager. Every
// action is always enabled and consumes its key, whatever the owner
// answers (so Tab moves the focus only when the owner moves it); previous
// focus and scrolling have no action here and go on to the enclosing
// screens. The controller must outlive the map.
template <class X>
ui::ActionMap theatreActions(TheatreController<X>& controller) {
  using namespace theatre_actions_detail;
  using Kind = TheatreIntentKind;
  TheatreController<X>* c = &controller;
  return {
      toOwner<X, ui::DismissIntent>(c, Kind::dismiss),
      toOwner<X, ui::NextFocusIntent>(c, Kind::nextFocus),
      ui::onIntent<UndoIntent>([c](const UndoIntent&) { ui::unawaited(c->undoManager().undo(), "theatre undo"); }),
      ui::onIntent<RedoIntent>([c](const RedoIntent&) { ui::unawaited(c->undoManager().redo(), "theatre redo"); }),
      ui::onIntent<ui::DirectionalFocusIntent>([c](const ui::DirectionalFocusIntent& intent) {
        if (!askOwner(*c, {Kind::directionalFocus, intent.direction})) handleTheatreTraversalIntent(*c, intent.direction);
      }),
      ui::onIntent<DeleteIntent>([c](const DeleteIntent&) {
        if (askOwner(*c, {Kind::deleteSelection})) return;
        const std::optional<X>& selected = c->selectedItem();
        if (!selected) return;
        if (auto record = c->toInternalItemOrNull(*selected)) c->deleteInternal({record});
      }),
      toOwner<X, ui::ActivateIntent>(c, Kind::activate),
      toOwner<X, CutIntent>(c, Kind::cut),
      toOwner<X, CopyIntent>(c, Kind::copy),
      toOwner<X, PasteIntent>(c, Kind::paste),
  };
}

}  // namespace folivra
