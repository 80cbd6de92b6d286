/*
 * Matches key events against a list of activators and runs the action found for the bound intent.
 * Shortcuts::build puts a Focus that cannot take the focus itself around the child, and its key
 * handler leads through ShortcutMap::find and Actions::maybeFind to the action. The returned
 * result decides whether handlers further out still see the key.
 */
#include "ui/widgets/shortcuts.h"

#include <algorithm>

#include "ui/widgets/actions.h"
#include "ui/widgets/focus_scope.h"

namespace ui {

namespace {

using K = LogicalKeyboardKey;

// Modifier triggers stand for either side.
bool sameKey(const K& trigger, const K& pressed) {
  if (trigger == pressed) return true;
  // This works one way: a control trigger accepts controlLeft, but a controlLeft trigger does not
  // accept controlRight.
  if (trigger == K::control) return pressed == K::controlLeft || pressed == K::controlRight;
  if (trigger == K::shift) return pressed == K::shiftLeft || pressed == K::shiftRight;
  if (trigger == K::alt) return pressed == K::altLeft || pressed == K::altRight;
  return false;
}

}  // namespace

bool SingleActivator::accepts(const KeyEvent& event) const {
  if (event.type == KeyEventType::up) return false;
  if (event.type == KeyEventType::repeat && !includeRepeats) return false;
  const KeyModifiers& m = event.modifiers;
  return sameKey(trigger, event.logicalKey) && m.control == control && m.shift == shift && m.alt == alt && !m.meta;
}

ShortcutMap::ShortcutMap(std::initializer_list<Entry> entries) {
  for (const Entry& entry : entries) add(entry.first, entry.second);
}

void ShortcutMap::add(const SingleActivator& activator, IntentRef intent) {
  // Equality includes includeRepeats, so the same keys with another repeat setting form a second
  // entry, and find tries the earlier one first.
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == activator; });
  if (it != entries_.end()) it->second = std::move(intent);
  else entries_.emplace_back(activator, std::move(intent));
}

const Intent* ShortcutMap::find(const KeyEvent& event) const {
  for (const Entry& entry : entries_) {
    // An entry with a null intent is passed over, so a later one can still match.
    if (entry.second && entry.first.accepts(event)) return entry.second.get();
  }
  return nullptr;
}

KeyEventResult Shortcuts::handleKeyEvent(const ShortcutMap& shortcuts, BuildContext* context, const KeyEvent& event) {
  const Intent* intent = shortcuts.find(event);
  if (!intent) return KeyEventResult::ignored;
  // Checked before the lookup, so this intent needs no action to stop the key.
  if (dynamic_cast<const DoNothingAndStopPropagationIntent*>(intent)) return KeyEventResult::skipRemainingHandlers;
  // Actions are looked up from the focused element, which may lie below
  // this map's own place.
  FocusManager* manager = FocusManager::instance();
  FocusNode* primary = manager ? manager->primaryFocus() : nullptr;
  BuildContext* start = primary && primary->context() ? primary->context() : context;
  if (!start) return KeyEventResult::ignored;
  Action* action = Actions::maybeFind(*start, *intent);
  if (!action || !action->isEnabled(*intent)) return KeyEventResult::ignored;
  // Asked before invoke, so the answer cannot depend on what the action changes.
  bool consumes = action->consumesKey(*intent);
  action->invoke(*intent, start);
  return consumes ? KeyEventResult::handled : KeyEventResult::skipRemainingHandlers;
}

WidgetRef Shortcuts::build(BuildContext&) const {
  // The handler captures its own copy, as it may run after this widget is gone.
  ShortcutMap shortcuts = args.shortcuts;
  return Focus({
      .onKeyEvent = [shortcuts](FocusNode& node, const KeyEvent& event) {
        return handleKeyEvent(shortcuts, node.context(), event);
      },
      .canRequestFocus = false,
      .skipTraversal = true,
      .debugLabel = args.debugLabel.empty() ? "Shortcuts" : args.debugLabel,
      .child = args.child,
  });
}

}  // namespace ui
