#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/advanced_text_editing_controller.h"
#include "controls/throttle.h"
#include "ui/foundation/undo_stack.h"
#include "ui/services/text_editing.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/framework.h"

namespace folivra {

// One step of a text box's history: its attributes and its text with the
// caret. Steps with the same attributes and text are the same step,
// wherever their carets are.
struct EditingState {
  AdditionalTextEditingValue additional;
  ui::TextEditingValue value;

  friend bool operator==(const EditingState& a, const EditingState& b) {
    return a.additional == b.additional && a.value.text == b.value.text;
  }
  // The attributes, a tab and the text in double quotes.
  std::string toString() const;
};

// The steps of a history, oldest first. A push equal to the current step is
// ignored; a push after undo drops the steps redo would have restored.
class UndoStack {
 public:
  void push(EditingState state);
  // The step before (after) the current one; the first (last) stays put.
  // None when empty.
  std::optional<EditingState> undo();
  std::optional<EditingState> redo();
  const EditingState* currentValue() const { return stack_.current(); }
  // Another caret for the current step, without a step.
  void replaceCurrent(EditingState state) { stack_.replaceCurrent(std::move(state)); }
  void clear() { stack_.clear(); }
  int size() const { return stack_.size(); }
  // Called after a push onto a stack that was not empty, with the index of
  // the new step.
  std::function<void(int index)> onDidPush;
  // "UndoStack [step, ...]".
  std::string toString() const;

 private:
  ui::UndoStack<EditingState> stack_;
};

// The local undo history of a text box edited in place, around its field:
// one step per pause in editing (half a second), nothing while an input
// method composes, and caret moves that only move the current step's caret.
// It answers the field's undo and redo commands unless the screen around
// it binds them itself. The owner's `onValue` sets the value a step brings
// back on the controller.
class TextEditingHistory : public ui::StatefulWidget {
 public:
  static constexpr ui::Duration kThrottle = std::chrono::milliseconds(500);
  struct Args {
    ui::Key key;
    std::shared_ptr<AdvancedTextEditingController> controller;
    std::function<void(const ui::TextEditingValue&)> onValue;
    ui::WidgetRef child;
  };
  explicit TextEditingHistory(Args args) : StatefulWidget(args.key), args(std::move(args)) {}
  std::unique_ptr<ui::StateBase> createState() const override;
  Args args;
};

class TextEditingHistoryState : public ui::State<TextEditingHistory> {
 public:
  const UndoStack& stack() const { return stack_; }
  void undo();
  void redo();
  // Records the controller's state as a step (half a second later), unless
  // recording is suspended.
  void recordCurrentState();

  void initState() override;
  void didUpdateWidget(const TextEditingHistory& oldWidget) override;
  void dispose() override;
  ui::WidgetRef build(ui::BuildContext& context) override;

 private:
  AdvancedTextEditingController& controller() const { return *widget().args.controller; }
  EditingState currentState() const;
  void attach(AdvancedTextEditingController& controller);
  void detach(AdvancedTextEditingController& controller);
  void onValueChanged();
  void update(const EditingState& state);

  UndoStack stack_;
  Throttle<EditingState> throttledPush_{TextEditingHistory::kThrottle,
                                        [this](const EditingState& state) { stack_.push(state); }};
  ui::ActionMap actions_;
  ui::ListenerId valueListener_{};
  ui::ListenerId additionalListener_{};
};

// The history around `textField`, the field of `controller`.
ui::WidgetRef buildAdvancedTextEditingHitoryWidget(ui::WidgetRef textField,
                                                   std::shared_ptr<AdvancedTextEditingController> controller,
                                                   std::function<void(const ui::TextEditingValue&)> onValue);

}  // namespace folivra
