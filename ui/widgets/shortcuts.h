#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ui/services/key_event.h"
#include "ui/widgets/framework.h"
#include "ui/widgets/intents.h"

namespace ui {

// One key with an exact set of modifiers. Control, Shift and Alt must be held
// exactly as given (either side); a held Meta never matches; the lock keys
// are ignored; auto-repeats trigger again unless `includeRepeats` is false.
//   SingleActivator(LogicalKeyboardKey::keyS, {.control = true})
struct SingleActivator {
  struct Modifiers {
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool includeRepeats = true;
  };
  SingleActivator(LogicalKeyboardKey trigger) : SingleActivator(trigger, Modifiers()) {}
  SingleActivator(LogicalKeyboardKey trigger, Modifiers modifiers)
      : trigger(trigger),
        control(modifiers.control),
        shift(modifiers.shift),
        alt(modifiers.alt),
        includeRepeats(modifiers.includeRepeats) {}

  LogicalKeyboardKey trigger;
  bool control;
  bool shift;
  bool alt;
  bool includeRepeats;

  bool accepts(const KeyEvent& event) const;
  friend bool operator==(const SingleActivator&, const SingleActivator&) = default;
};

// Key activators to intents, in insertion order. Binding an activator that
// is already bound replaces its intent and keeps its place.
class ShortcutMap {
 public:
  using Entry = std::pair<SingleActivator, IntentRef>;
  ShortcutMap() = default;
  ShortcutMap(std::initializer_list<Entry> entries);

  void add(const SingleActivator& activator, IntentRef intent);
  // The intent of the first activator that accepts the event, or null.
  const Intent* find(const KeyEvent& event) const;
  const std::vector<Entry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

// Turns key presses in its subtree into intents. The nearest map above the
// focus that binds a pressed key and finds an enabled action for its intent
// (looked up from the focused element upwards) handles the press; a bound
// key whose action is missing or disabled passes on to the maps above.
class Shortcuts : public StatelessWidget {
 public:
  struct Args {
    Key key;
    ShortcutMap shortcuts;
    std::string debugLabel;
    WidgetRef child;
  };
  explicit Shortcuts(Args args) : StatelessWidget(args.key), args(std::move(args)) {}
  WidgetRef build(BuildContext& context) const override;

  // The key handling of a map, for a node whose context is `context`.
  static KeyEventResult handleKeyEvent(const ShortcutMap& shortcuts, BuildContext* context, const KeyEvent& event);

  Args args;
};

}  // namespace ui
