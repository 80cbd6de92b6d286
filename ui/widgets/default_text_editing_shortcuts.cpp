/*
 * Builds the key table for text editing and wraps a child in it. The table maps keys to intents
 * and edits nothing itself; the actions of the focused field carry the intents out. Keys with a
 * direction are added in loops over direction and Shift, the others one by one.
 */
#include "ui/widgets/default_text_editing_shortcuts.h"

#include "ui/widgets/text_editing_intents.h"

namespace ui {
namespace {

using Keys = LogicalKeyboardKey;

ShortcutMap makeShortcuts() {
  ShortcutMap map;
  auto add = [&](SingleActivator activator, IntentRef intent) { map.add(activator, std::move(intent)); };
  // Four rounds of three bindings make twelve. Shift is bound as well but does not reach the
  // intent, so Shift+Backspace deletes just as Backspace does.
  for (bool shift : {false, true}) {
    for (bool forward : {false, true}) {
      Keys key = forward ? Keys::deleteKey : Keys::backspace;
      add(SingleActivator(key, {.shift = shift}), makeIntent<DeleteCharacterIntent>(forward));
      add(SingleActivator(key, {.control = true, .shift = shift}),
          makeIntent<DeleteToNextWordBoundaryIntent>(forward));
      add(SingleActivator(key, {.shift = shift, .alt = true}), makeIntent<DeleteToLineBreakIntent>(forward));
    }
  }
  for (bool extend : {false, true}) {
    // Without Shift the selection collapses to a caret at the new place; with it the selection
    // grows. Shift+Left, for example, gives forward = false and collapse = false.
    bool collapse = !extend;
    for (bool forward : {false, true}) {
      Keys horizontal = forward ? Keys::arrowRight : Keys::arrowLeft;
      Keys vertical = forward ? Keys::arrowDown : Keys::arrowUp;
      Keys edge = forward ? Keys::end : Keys::home;
      add(SingleActivator(horizontal, {.shift = extend}),
          makeIntent<ExtendSelectionByCharacterIntent>(forward, collapse));
      add(SingleActivator(horizontal, {.control = true, .shift = extend}),
          makeIntent<ExtendSelectionToNextWordBoundaryIntent>(forward, collapse));
      add(SingleActivator(horizontal, {.shift = extend, .alt = true}),
          makeIntent<ExtendSelectionToLineBreakIntent>(forward, collapse));
      add(SingleActivator(vertical, {.shift = extend}),
          makeIntent<ExtendSelectionVerticallyToAdjacentLineIntent>(forward, collapse));
      add(SingleActivator(vertical, {.shift = extend, .alt = true}),
          makeIntent<ExtendSelectionToDocumentBoundaryIntent>(forward, collapse));
      // Home and End give the same intent as Alt with a horizontal arrow, so the field needs one
      // action for both.
      add(SingleActivator(edge, {.shift = extend}),
          makeIntent<ExtendSelectionToLineBreakIntent>(forward, collapse));
      add(SingleActivator(edge, {.control = true, .shift = extend}),
          makeIntent<ExtendSelectionToDocumentBoundaryIntent>(forward, collapse));
    }
  }
  add(SingleActivator(Keys::keyA, {.control = true}),
      makeIntent<SelectAllTextIntent>(SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyC, {.control = true}),
      makeIntent<CopySelectionTextIntent>(CopySelectionTextIntent::copy()));
  add(SingleActivator(Keys::keyX, {.control = true}),
      makeIntent<CopySelectionTextIntent>(CopySelectionTextIntent::cut()));
  add(SingleActivator(Keys::keyV, {.control = true}),
      makeIntent<PasteTextIntent>(SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyZ, {.control = true}),
      makeIntent<UndoTextIntent>(SelectionChangedCause::keyboard));
  add(SingleActivator(Keys::keyZ, {.control = true, .shift = true}),
      makeIntent<RedoTextIntent>(SelectionChangedCause::keyboard));
  // These three keys need a binding although they do nothing: the lookup must end here, or an
  // outer table that binds Enter or Space to activation would take the key.
  add(SingleActivator(Keys::space), makeIntent<DoNothingAndStopPropagationTextIntent>());
  add(SingleActivator(Keys::enter), makeIntent<DoNothingAndStopPropagationTextIntent>());
  add(SingleActivator(Keys::numpadEnter), makeIntent<DoNothingAndStopPropagationTextIntent>());
  return map;
}

}  // namespace

const ShortcutMap& DefaultTextEditingShortcuts::shortcuts() {
  // Built on the first call and shared by each build after it, so the reference stays valid.
  static const ShortcutMap map = makeShortcuts();
  return map;
}

WidgetRef DefaultTextEditingShortcuts::build(BuildContext&) const {
  return Shortcuts({.shortcuts = shortcuts(), .debugLabel = "text editing", .child = args.child});
}

}  // namespace ui
