#pragma once

#include <optional>
#include <vector>

namespace ui {

// States to step back and forth through, oldest first. A push after an
// undo drops the states that redo would have restored; a push equal to the
// current state is ignored.
template <class T>
class UndoStack {
 public:
  void push(T state) {
    if (index_ >= 0 && states_[std::size_t(index_)] == state) return;
    states_.resize(std::size_t(index_ + 1));
    states_.push_back(std::move(state));
    index_ = int(states_.size()) - 1;
  }
  // The state before the current one (the first stays where it is).
  std::optional<T> undo() {
    if (index_ < 0) return std::nullopt;
    if (index_ > 0) --index_;
    return states_[std::size_t(index_)];
  }
  std::optional<T> redo() {
    if (index_ < 0) return std::nullopt;
    if (index_ + 1 < int(states_.size())) ++index_;
    return states_[std::size_t(index_)];
  }
  bool canUndo() const { return index_ > 0; }
  bool canRedo() const { return index_ >= 0 && index_ + 1 < int(states_.size()); }
  const T* current() const { return index_ >= 0 ? &states_[std::size_t(index_)] : nullptr; }
  // Changes the current state without a step (a moved caret, say).
  void replaceCurrent(T state) {
    if (index_ >= 0) states_[std::size_t(index_)] = std::move(state);
  }
  void clear() {
    states_.clear();
    index_ = -1;
  }
  int size() const { return int(states_.size()); }
  const std::vector<T>& states() const { return states_; }

 private:
  std::vector<T> states_;
  int index_ = -1;
};

}  // namespace ui
