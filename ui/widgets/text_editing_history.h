#pragma once

#include "ui/foundation/timer.h"
#include "ui/foundation/undo_stack.h"
#include "ui/services/text_editing.h"

namespace ui {

// The undo history of one text field. Changes that follow each other within
// half a second make one step (the state at the end of that half second).
// Nothing is recorded while an input method composes: the committed text
// makes the step. A change of the selection alone moves the current step's
// caret, so undo and redo bring the caret back to where it was last placed.
class TextEditingHistory {
 public:
  static constexpr Duration kThrottle = std::chrono::milliseconds(500);

  explicit TextEditingHistory(const TextEditingValue& initial) { clear(initial); }

  void record(const TextEditingValue& value);
  // The value to show, or nothing when there is no step that way. A
  // change still waiting for its step is recorded first.
  std::optional<TextEditingValue> undo();
  std::optional<TextEditingValue> redo();
  bool canUndo() const;
  bool canRedo() const { return !pending_ && stack_.canRedo(); }
  void clear(const TextEditingValue& current);

 private:
  // Steps are told apart by their text alone.
  struct Step {
    TextEditingValue value;
    friend bool operator==(const Step& a, const Step& b) { return a.value.text == b.value.text; }
  };
  void flush();

  UndoStack<Step> stack_;
  std::optional<TextEditingValue> pending_;
  Timer throttle_;
};

}  // namespace ui
