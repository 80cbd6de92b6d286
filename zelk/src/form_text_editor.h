#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zelk {

// The text of a focused form text field while it is edited: the value,
// the caret and the selection's other end (byte offsets into the UTF-8
// value, always on code point boundaries), and the field's own undo
// history. Knows nothing of PDF: where lines lie comes from outside.
class FormTextEditor {
 public:
  explicit FormTextEditor(std::string value = {});

  const std::string& value() const { return value_; }
  size_t caret() const { return caret_; }
  size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  std::string selectedText() const;

  // Edits: each is one step of the undo history. False when nothing
  // changed (and no step was added).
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

  // Offsets one code point before or after `offset`, within the value.
  size_t previousBoundary(size_t offset) const;
  size_t nextBoundary(size_t offset) const;

 private:
  struct State {
    std::string value;
    size_t caret = 0;
    size_t anchor = 0;
  };
  State state() const { return {value_, caret_, anchor_}; }
  void restore(const State& state);
  void replaceSelection(const std::string& text);
  size_t clamped(size_t offset) const;
  bool isWordByteAt(size_t offset) const;

  std::string value_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
  std::vector<State> undo_;
  std::vector<State> redo_;
};

}  // namespace zelk
