/*
 * Turns a stream of field values into undo steps: record() parks the newest value in pending_, and
 * flush() pushes it when the timer fires or when undo or redo needs it.
 */
#include "ui/widgets/text_editing_history.h"

namespace ui {

void TextEditingHistory::record(const TextEditingValue& value) {
  if (value.isComposingRangeValid()) return;
  TextEditingValue settled{value.text, value.selection, {}};
  if (!pending_ && stack_.current() && stack_.current()->value.text == value.text) {
    stack_.replaceCurrent({std::move(settled)});
    return;
  }
  pending_ = std::move(settled);
  // A running timer is not restarted: changes at 0, 200 and 400 ms become one step at 500 ms,
  // holding the value from 400 ms.
  if (!throttle_.isActive()) throttle_ = Timer(kThrottle, [this] { flush(); });
}

void TextEditingHistory::flush() {
  throttle_.cancel();
  if (!pending_) return;
  stack_.push({std::move(*pending_)});
  pending_.reset();
}

std::optional<TextEditingValue> TextEditingHistory::undo() {
  flush();
  if (!stack_.canUndo()) return std::nullopt;
  return stack_.undo()->value;
}

std::optional<TextEditingValue> TextEditingHistory::redo() {
  flush();
  if (!stack_.canRedo()) return std::nullopt;
  return stack_.redo()->value;
}

bool TextEditingHistory::canUndo() const {
  // Unflushed text that differs from the current step counts, as undo() pushes it before stepping
  // back.
  return stack_.canUndo() ||
         (pending_ && stack_.current() && !(stack_.current()->value.text == pending_->text));
}

void TextEditingHistory::clear(const TextEditingValue& current) {
  throttle_.cancel();
  pending_.reset();
  stack_.clear();
  stack_.push({TextEditingValue{current.text, current.selection, {}}});
}

}  // namespace ui
