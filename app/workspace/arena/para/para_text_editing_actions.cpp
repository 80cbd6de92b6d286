/*
 * Connects keys to editing operations through two tables: one maps key combinations to intents,
 * the other maps intent types to actions. Neither table holds a paragraph, so one copy of each
 * serves all widgets. An action finds its paragraph when it is invoked, by way of the focused
 * node, lets the box settle the caret of the input method, and then runs its callback on the
 * editing core, the editable text state or the undo manager. If no paragraph has the focus, the
 * intent is dropped.
 */
#include "workspace/arena/para/para_text_editing_actions.h"

#include "actions/intents.h"
#include "base/src/undo_manager.h"
#include "ui/widgets/focus_manager.h"
#include "workspace/arena/para/para_editable_text.h"
#include "workspace/arena/para/para_render_editable.h"

namespace folivra {
namespace {

using Keys = ui::LogicalKeyboardKey;
using ui::makeIntent;
using ui::SingleActivator;

// Loops over direction and Shift fill in the symmetrical bindings; the intents carry the direction
// and whether to collapse, so one intent type covers four keystrokes.
ui::ShortcutMap makeShortcuts() {
  ui::ShortcutMap map;
  auto add = [&](SingleActivator activator, ui::IntentRef intent) { map.add(activator, std::move(intent)); };
  // The common desktop table.
  for (bool forward : {false, true}) {
    Keys key = forward ? Keys::deleteKey : Keys::backspace;
    // Shift makes no difference to deleting, but an activator matches its modifiers exactly, so
    // each combination is added with and without it. Shift+Backspace thus deletes like Backspace.
    for (bool shift : {false, true}) {
      add(SingleActivator(key, {.shift = shift}), makeIntent<ui::DeleteCharacterIntent>(forward));
      add(SingleActivator(key, {.control = true, .shift = shift}),
          makeIntent<ui::DeleteToNextWordBoundaryIntent>(forward));
      add(SingleActivator(key, {.shift = shift, .alt = true}), makeIntent<ui::DeleteToLineBreakIntent>(forward));
    }
  }
  for (bool extend : {false, true}) {
    // Without Shift the intent collapses the selection and moves the caret. Shift+Right, for
    // example, becomes ExtendSelectionByCharacterIntent(true, false), which ends in
    // extendSelectionRight(); plain Right carries (true, true) and ends in moveSelectionRight().
    bool collapse = !extend;
    for (bool forward : {false, true}) {
      Keys horizontal = forward ? Keys::arrowRight : Keys::arrowLeft;
      Keys vertical = forward ? Keys::arrowDown : Keys::arrowUp;
      Keys page = forward ? Keys::pageDown : Keys::pageUp;
      add(SingleActivator(horizontal, {.shift = extend}),
          makeIntent<ui::ExtendSelectionByCharacterIntent>(forward, collapse));
      add(SingleActivator(vertical, {.shift = extend}),
          makeIntent<ui::ExtendSelectionVerticallyToAdjacentLineIntent>(forward, collapse));
      add(SingleActivator(horizontal, {.shift = extend, .alt = true}),
          makeIntent<ui::ExtendSelectionToLineBreakIntent>(forward, collapse));
      add(SingleActivator(vertical, {.shift = extend, .alt = true}),
          makeIntent<ui::ExtendSelectionToDocumentBoundaryIntent>(forward, collapse));
      add(SingleActivator(horizontal, {.control = true, .shift = extend}),
          makeIntent<ui::ExtendSelectionToNextWordBoundaryIntent>(forward, collapse));
      add(SingleActivator(page, {.shift = extend}),
          makeIntent<ExtendSelectionVerticallyToAdjacentPageIntent>(forward, collapse));
    }
  }
  // Cut and copy share one intent type, so the action can tell them apart only by the intent's
  // collapseSelection.
  add(SingleActivator(Keys::keyX, {.control = true}),
      makeIntent<ui::CopySelectionTextIntent>(ui::CopySelectionTextIntent::cut()));
  add(SingleActivator(Keys::keyC, {.control = true}),
      makeIntent<ui::CopySelectionTextIntent>(ui::CopySelectionTextIntent::copy()));
  add(SingleActivator(Keys::keyV, {.control = true}),
      makeIntent<ui::PasteTextIntent>(ui::SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyA, {.control = true}),
      makeIntent<ui::SelectAllTextIntent>(ui::SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyZ, {.control = true}),
      makeIntent<ui::UndoTextIntent>(ui::SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyZ, {.control = true, .shift = true}),
      makeIntent<ui::RedoTextIntent>(ui::SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::space), makeIntent<ui::DoNothingAndStopPropagationTextIntent>());
  add(SingleActivator(Keys::enter), makeIntent<ui::DoNothingAndStopPropagationTextIntent>());
  // The Windows additions: Page Up and Down again, Home and End.
  for (bool forward : {false, true}) {
    add(SingleActivator(forward ? Keys::pageDown : Keys::pageUp),
        makeIntent<ExtendSelectionVerticallyToAdjacentPageIntent>(forward, true));
    // Home and End reuse the intents of the Alt+arrow bindings: Shift+End sends the same intent as
    // Alt+Shift+Right. Adding Control switches from the line to the document.
    Keys edge = forward ? Keys::end : Keys::home;
    for (bool extend : {false, true}) {
      add(SingleActivator(edge, {.shift = extend}),
          makeIntent<ui::ExtendSelectionToLineBreakIntent>(forward, !extend));
      add(SingleActivator(edge, {.control = true, .shift = extend}),
          makeIntent<ui::ExtendSelectionToDocumentBoundaryIntent>(forward, !extend));
    }
  }
  return map;
}

// Binds an intent type to a callback that gets the plain intent. A callback that needs the
// intent's own fields casts it, which is sound only because the table is keyed by that same type.
template <class I>
std::pair<const std::type_index, std::shared_ptr<ui::Action>> para(ParaAction::Callback callback) {
  return ui::bindAction<I>(std::make_shared<ParaAction>(callback));
}

template <class I>
std::pair<const std::type_index, std::shared_ptr<ui::Action>> directional(DirectionalAction::Callback callback) {
  return ui::bindAction<I>(std::make_shared<DirectionalAction>(callback));
}

template <class I>
std::pair<const std::type_index, std::shared_ptr<ui::Action>> movement(MovementAction::Callback callback) {
  return ui::bindAction<I>(std::make_shared<MovementAction>(callback));
}

using Target = ParaTextEditingActionTarget;
using Box = ParaRenderEditable;
using Directional = ui::DirectionalTextEditingIntent;
using Movement = ui::DirectionalCaretMovementIntent;

// Binding an intent to this is not the same as leaving it out: the search for an action ends at
// this table, so no outer one acts on the intent.
void nothing(const ui::Intent&, Target&, Box&) {}

// The working clipboard commands are the box's; a paste finishes later.
void cut(const ui::Intent&, Target&, Box& box) { box.core().cut(); }
void copy(const ui::Intent&, Target&, Box& box) { box.core().copy(); }
void paste(const ui::Intent&, Target&, Box& box) { ui::unawaited(box.core().paste()); }
void selectAll(const ui::Intent&, Target&, Box& box) { box.selectAll(); }

ui::ActionMap makeActions() {
  return {
      // Enabled but unconsumed: no outer table sees Space or Enter, and the
      // input method types them.
      ui::bindAction<ui::DoNothingAndStopPropagationTextIntent>(std::make_shared<ui::DoNothingAction>(false)),
      para<ReplaceTextIntent>(nothing),
      para<UpdateSelectionIntent>(nothing),
      // Arrow-key focus moves stop at a paragraph being edited.
      para<ui::DirectionalFocusIntent>(nothing),
      para<ui::DismissIntent>([](const ui::Intent&, Target& target, Box&) { target.dismiss(); }),
      para<ShowContextMenuIntent>([](const ui::Intent& intent, Target& target, Box&) {
        target.showContextMenu(static_cast<const ShowContextMenuIntent&>(intent).position);
      }),
      para<ui::UndoTextIntent>(
          [](const ui::Intent&, Target&, Box& box) { ui::unawaited(box.para().owner().undoManager().undo()); }),
      para<ui::RedoTextIntent>(
          [](const ui::Intent&, Target&, Box& box) { ui::unawaited(box.para().owner().undoManager().redo()); }),
      directional<ui::DeleteCharacterIntent>([](const Directional& i, Box& box) {
        // Forward is the Delete key and backward is Backspace, as set up in makeShortcuts().
        i.forward ? box.core().deleteForward() : box.core().deleteBackward();
      }),
      directional<ui::DeleteToNextWordBoundaryIntent>([](const Directional& i, Box& box) {
        // The core's names without a direction, here and for lines below, are the backward
        // versions.
        i.forward ? box.core().deleteForwardByWord() : box.core().deleteByWord();
      }),
      directional<ui::DeleteToLineBreakIntent>([](const Directional& i, Box& box) {
        i.forward ? box.core().deleteForwardByLine() : box.core().deleteByLine();
      }),
      movement<ui::ExtendSelectionByCharacterIntent>([](const Movement& i, Box& box) {
        // collapseSelection picks the family of calls, moving the caret or extending the
        // selection, and forward picks the side. The other movement entries follow the same
        // pattern.
        ParaEditingCore& c = box.core();
        if (i.collapseSelection)
          i.forward ? c.moveSelectionRight() : c.moveSelectionLeft();
        else
          i.forward ? c.extendSelectionRight() : c.extendSelectionLeft();
      }),
      movement<ui::ExtendSelectionToNextWordBoundaryIntent>([](const Movement& i, Box& box) {
        ParaEditingCore& c = box.core();
        if (i.collapseSelection)
          i.forward ? c.moveSelectionRightByWord() : c.moveSelectionLeftByWord();
        else
          i.forward ? c.extendSelectionRightByWord() : c.extendSelectionLeftByWord();
      }),
      directional<ExtendSelectionToNextWordBoundaryOrCaretLocationIntent>([](const Directional& i, Box& box) {
        // Has no collapsing branch, so it extends by word whatever the intent says about
        // collapsing.
        i.forward ? box.core().extendSelectionRightByWord() : box.core().extendSelectionLeftByWord();
      }),
      directional<ExpandSelectionToDocumentBoundaryIntent>([](const Directional& i, Box& box) {
        i.forward ? box.core().expandSelectionToEnd() : box.core().expandSelectionToStart();
      }),
      directional<ExpandSelectionToLineBreakIntent>([](const Directional& i, Box& box) {
        i.forward ? box.core().expandSelectionRightByLine() : box.core().expandSelectionLeftByLine();
      }),
      movement<ui::ExtendSelectionToLineBreakIntent>([](const Movement& i, Box& box) {
        // The extending branch uses the core's expand calls, unlike the character, word and
        // vertical entries. Shift+End therefore does the same as ExpandSelectionToLineBreakIntent,
        // and a change to one should consider the other.
        ParaEditingCore& c = box.core();
        if (i.collapseSelection)
          i.forward ? c.moveSelectionRightByLine() : c.moveSelectionLeftByLine();
        else
          i.forward ? c.expandSelectionRightByLine() : c.expandSelectionLeftByLine();
      }),
      movement<ui::ExtendSelectionVerticallyToAdjacentLineIntent>([](const Movement& i, Box& box) {
        ParaEditingCore& c = box.core();
        if (i.collapseSelection)
          i.forward ? c.moveSelectionDown() : c.moveSelectionUp();
        else
          i.forward ? c.extendSelectionDown() : c.extendSelectionUp();
      }),
      movement<ui::ExtendSelectionToDocumentBoundaryIntent>([](const Movement& i, Box& box) {
        // Here too the extending branch shares its calls with the matching expand intent,
        // ExpandSelectionToDocumentBoundaryIntent.
        ParaEditingCore& c = box.core();
        if (i.collapseSelection)
          i.forward ? c.moveSelectionToEnd() : c.moveSelectionToStart();
        else
          i.forward ? c.expandSelectionToEnd() : c.expandSelectionToStart();
      }),
      para<ScrollToDocumentBoundaryIntent>(nothing),
      para<ui::SelectAllTextIntent>(selectAll),
      para<ui::CopySelectionTextIntent>([](const ui::Intent& intent, Target& target, Box& box) {
        // Set for cut and clear for copy, so this one entry serves both Ctrl+X and Ctrl+C.
        static_cast<const ui::CopySelectionTextIntent&>(intent).collapseSelection ? cut(intent, target, box)
                                                                                 : copy(intent, target, box);
      }),
      para<ui::PasteTextIntent>(paste),
      para<SelectAllIntent>(selectAll),
      para<CutIntent>(cut),
      para<CopyIntent>(copy),
      para<PasteIntent>(paste),
  };
}

// The target and its box, when both are there. Keys act behind the text
// typed before them, even while the engine has not taken it yet and the
// caret still waits where the typing started.
Box* boxOf(Target*& target) {
  // Fills in the caller's pointer as well as returning the box. A box is returned only when there
  // is a target, which is why the invoke methods test the box alone before using both.
  target = ParaTextEditingAction::textEditingActionTarget();
  Box* box = target ? target->renderEditable() : nullptr;
  if (box) box->para().settleImeCaret();
  return box;
}

}  // namespace

// Resolved from the current focus on every call, so the shared actions follow the focus from one
// paragraph to the next. Each link may be missing, from the focus manager to the node's context,
// and the result is then null.
ParaTextEditingActionTarget* ParaTextEditingAction::textEditingActionTarget() {
  ui::FocusManager* manager = ui::FocusManager::instance();
  ui::FocusNode* focus = manager ? manager->primaryFocus() : nullptr;
  ui::BuildContext* context = focus ? focus->context() : nullptr;
  if (!context) return nullptr;
  auto* state = context->findAncestorStateOfType<ParaEditableTextState>();
  // Only the paragraph's own node: a field inside an overlay of the view is not it.
  return state && &state->widget().args.para->focusNode() == focus ? state : nullptr;
}

// The context passed in is ignored; the focus alone decides which paragraph is meant. With no box
// the callback is skipped and nothing is reported.
void ParaAction::invoke(const ui::Intent& intent, ui::BuildContext*) {
  Target* target = nullptr;
  if (Box* box = boxOf(target)) callback_(intent, *target, *box);
}

void DirectionalAction::invoke(const ui::Intent& intent, ui::BuildContext*) {
  Target* target = nullptr;
  // The cast is unchecked and relies on directional() being used only with intents of this base.
  if (Box* box = boxOf(target)) callback_(static_cast<const Directional&>(intent), *box);
}

void MovementAction::invoke(const ui::Intent& intent, ui::BuildContext*) {
  Target* target = nullptr;
  // The same holds here for movement() and its base; a wrong binding would compile and then read
  // fields that are not there.
  if (Box* box = boxOf(target)) callback_(static_cast<const Movement&>(intent), *box);
}

// Built on the first call and then kept for the life of the program, so the reference stays valid
// and rebuilding the widget costs no new table.
const ui::ShortcutMap& ParaDefaultTextEditingShortcuts::shortcuts() {
  static const ui::ShortcutMap map = makeShortcuts();
  return map;
}

ui::WidgetRef ParaDefaultTextEditingShortcuts::build(ui::BuildContext&) const {
  return ui::Shortcuts({.shortcuts = shortcuts(), .debugLabel = "paragraph", .child = args.child});
}

// One shared table is possible because the actions keep only a callback and look up their target
// at each invocation.
const ui::ActionMap& ParaTextEditingActions::actions() {
  static const ui::ActionMap map = makeActions();
  return map;
}

ui::WidgetRef ParaTextEditingActions::build(ui::BuildContext&) const {
  return ui::Actions({.actions = actions(), .child = args.child});
}

}  // namespace folivra
