#include "controls/text_editing_history.h"

#include "ui/foundation/utf.h"
#include "ui/widgets/actions.h"
#include "ui/widgets/text_editing_intents.h"

namespace folivra {

std::string EditingState::toString() const {
  return additional.toString() + "\t\"" + ui::utf16ToUtf8(value.text) + "\"";
}

void UndoStack::push(EditingState state) {
  const bool wasEmpty = stack_.size() == 0;
  if (!wasEmpty && *stack_.current() == state) return;
  stack_.push(std::move(state));
  if (!wasEmpty && onDidPush) onDidPush(stack_.size() - 1);
}

std::optional<EditingState> UndoStack::undo() { return stack_.undo(); }

std::optional<EditingState> UndoStack::redo() { return stack_.redo(); }

std::string UndoStack::toString() const {
  std::string text = "UndoStack [";
  for (const EditingState& state : stack_.states()) {
    if (&state != &stack_.states().front()) text += ", ";
    text += state.toString();
  }
  return text + "]";
}

std::unique_ptr<ui::StateBase> TextEditingHistory::createState() const {
  return std::make_unique<TextEditingHistoryState>();
}

EditingState TextEditingHistoryState::currentState() const {
  const ui::TextEditingValue& v = controller().value();
  return {controller().additional(), {v.text, v.selection, v.composing}};
}

void TextEditingHistoryState::initState() {
  // The first step is the state at the end of the first half second.
  throttledPush_(currentState());
  attach(controller());
  actions_ = {
      ui::overridableAction<ui::UndoTextIntent>(*this, [this](const ui::UndoTextIntent&) { undo(); }),
      ui::overridableAction<ui::RedoTextIntent>(*this, [this](const ui::RedoTextIntent&) { redo(); }),
  };
}

void TextEditingHistoryState::didUpdateWidget(const TextEditingHistory& oldWidget) {
  if (oldWidget.args.controller == widget().args.controller) return;
  // A step still waiting belongs to the old text, not to the new one.
  throttledPush_.cancel();
  stack_.clear();
  detach(*oldWidget.args.controller);
  attach(controller());
}

void TextEditingHistoryState::dispose() {
  // A change of the last half second is not recorded.
  throttledPush_.cancel();
  detach(controller());
}

void TextEditingHistoryState::attach(AdvancedTextEditingController& c) {
  valueListener_ = c.addListener([this] { onValueChanged(); });
  additionalListener_ = c.additionalValue().addListener([this] { recordCurrentState(); });
  c.setHistory(this);
}

void TextEditingHistoryState::detach(AdvancedTextEditingController& c) {
  c.removeListener(valueListener_);
  c.additionalValue().removeListener(additionalListener_);
  if (c.history() == this) c.setHistory(nullptr);
}

void TextEditingHistoryState::recordCurrentState() {
  if (controller().isUpdatingLayoutHeight() || controller().isDragging()) return;
  throttledPush_(currentState());
}

void TextEditingHistoryState::onValueChanged() {
  const ui::TextEditingValue& v = controller().value();
  if (v.isComposingRangeValid()) return;
  const EditingState* current = stack_.currentValue();
  if (current && current->value.text == v.text) {
    // A caret move: the step keeps its text and takes the new caret.
    stack_.replaceCurrent({current->additional, {current->value.text, v.selection, current->value.composing}});
    // Typing taken back within the half second: the waiting step must not
    // land over the text shown.
    if (throttledPush_.isPending()) recordCurrentState();
    return;
  }
  recordCurrentState();
}

void TextEditingHistoryState::undo() {
  // The changes of the running half second become their step first, so
  // that undo takes back exactly them.
  throttledPush_.flush();
  if (std::optional<EditingState> state = stack_.undo()) update(*state);
}

void TextEditingHistoryState::redo() {
  throttledPush_.flush();
  if (std::optional<EditingState> state = stack_.redo()) update(*state);
}

void TextEditingHistoryState::update(const EditingState& state) {
  const ui::TextEditingValue& v = controller().value();
  if (state.value.text != v.text && widget().args.onValue)
    widget().args.onValue({state.value.text, state.value.selection, v.composing});
  controller().setAdditional(state.additional);
}

ui::WidgetRef TextEditingHistoryState::build(ui::BuildContext&) {
  return ui::Actions({.actions = actions_, .child = widget().args.child});
}

ui::WidgetRef buildAdvancedTextEditingHitoryWidget(ui::WidgetRef textField,
                                                   std::shared_ptr<AdvancedTextEditingController> controller,
                                                   std::function<void(const ui::TextEditingValue&)> onValue) {
  return TextEditingHistory({.controller = std::move(controller), .onValue = std::move(onValue),
                             .child = std::move(textField)});
}

}  // namespace folivra
