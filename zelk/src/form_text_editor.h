#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace zelk {

// The text of a focused form text field while it is edited: the value,
// the caret and the selection's other end (byte offsets into the UTF-8
// value, always on character boundaries: a combining mark, a variation
// selector or a joined emoji stays with the character before it), and the
// field's own undo history. Knows nothing of PDF: where lines lie comes
// from outside.
class FormTextEditor {
 public:
  // The history keeps the latest steps within these bounds, and always
  // the last one, however large the value.
  static constexpr size_t kHistorySteps = 100;
  static constexpr size_t kHistoryBytes = size_t{4} << 20;

  // `maxLength`: the most characters (code points) inserting may lead to;
  // 0 for no limit.
  explicit FormTextEditor(std::string value = {}, size_t maxLength = 0);

  const std::string& value() const { return value_; }
  size_t caret() const { return caret_; }
  size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  std::string selectedText() const;

  // Edits: each is one step of the undo history. False when nothing
  // changed (and no step was added). Inserted text beyond the maximum
  // length is left out.
  bool insert(const std::string& text);
  bool deleteBackward();
  bool deleteForward();
  bool cutSelection();
  bool undo();
  bool redo();

  // Caret moves; `extend` keeps the selection's other end where it is.
  void moveTo(size_t offset, bool extend);
  void moveByCharacter(int direction, bool extend);
  void moveByWord(int direction, bool extend);
  void selectAll();
  void selectWordAt(size_t offset);

  // Offsets one character before or after `offset`, within the value.
  size_t previousBoundary(size_t offset) const;
  size_t nextBoundary(size_t offset) const;
  bool isBoundary(size_t offset) const;

 private:
  struct State {
    std::string value;
    size_t caret = 0;
    size_t anchor = 0;
  };
  State state() const { return {value_, caret_, anchor_}; }
  void restore(const State& state);
  void remember(std::deque<State>& history);
  void replaceSelection(const std::string& text);
  size_t clamped(size_t offset) const;
  bool isWordByteAt(size_t offset) const;

  std::string value_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  size_t maxLength_ = 0;
  std::deque<State> undo_;
  std::deque<State> redo_;
};

}  // namespace zelk
