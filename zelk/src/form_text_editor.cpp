#include "form_text_editor.h"

#include <algorithm>

namespace zelk {
namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Words are runs of letters and digits; any non-ASCII code point counts as
// a letter, which keeps accented and non-Latin words whole.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_';
}

}  // namespace

FormTextEditor::FormTextEditor(std::string value) : value_(std::move(value)), caret_(value_.size()), anchor_(caret_) {}

std::string FormTextEditor::selectedText() const {
  return value_.substr(selectionStart(), selectionEnd() - selectionStart());
}

size_t FormTextEditor::clamped(size_t offset) const {
  offset = std::min(offset, value_.size());
  while (offset > 0 && offset < value_.size() && isContinuationByte(value_[offset])) --offset;
  return offset;
}

size_t FormTextEditor::previousBoundary(size_t offset) const {
  offset = clamped(offset);
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && isContinuationByte(value_[offset])) --offset;
  return offset;
}

size_t FormTextEditor::nextBoundary(size_t offset) const {
  offset = clamped(offset);
  if (offset >= value_.size()) return value_.size();
  ++offset;
  while (offset < value_.size() && isContinuationByte(value_[offset])) ++offset;
  return offset;
}

bool FormTextEditor::isWordByteAt(size_t offset) const { return offset < value_.size() && isWordByte(value_[offset]); }

void FormTextEditor::restore(const State& state) {
  value_ = state.value;
  caret_ = state.caret;
  anchor_ = state.anchor;
}

void FormTextEditor::replaceSelection(const std::string& text) {
  const size_t start = selectionStart();
  value_.replace(start, selectionEnd() - start, text);
  caret_ = anchor_ = start + text.size();
}

bool FormTextEditor::insert(const std::string& text) {
  if (text.empty() && !hasSelection()) return false;
  undo_.push_back(state());
  redo_.clear();
  replaceSelection(text);
  return true;
}

bool FormTextEditor::deleteBackward() {
  if (!hasSelection()) {
    if (caret_ == 0) return false;
    anchor_ = previousBoundary(caret_);
  }
  return insert({});
}

bool FormTextEditor::deleteForward() {
  if (!hasSelection()) {
    if (caret_ >= value_.size()) return false;
    anchor_ = nextBoundary(caret_);
  }
  return insert({});
}

bool FormTextEditor::cutSelection() { return hasSelection() && insert({}); }

bool FormTextEditor::undo() {
  if (undo_.empty()) return false;
  redo_.push_back(state());
  restore(undo_.back());
  undo_.pop_back();
  return true;
}

bool FormTextEditor::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(state());
  restore(redo_.back());
  redo_.pop_back();
  return true;
}

void FormTextEditor::moveTo(size_t offset, bool extend) {
  caret_ = clamped(offset);
  if (!extend) anchor_ = caret_;
}

void FormTextEditor::moveByCharacter(int direction, bool extend) {
  // Without Shift, a selection collapses to the side the move goes to.
  if (hasSelection() && !extend) return moveTo(direction < 0 ? selectionStart() : selectionEnd(), false);
  moveTo(direction < 0 ? previousBoundary(caret_) : nextBoundary(caret_), extend);
}

void FormTextEditor::moveByWord(int direction, bool extend) {
  size_t offset = caret_;
  if (direction < 0) {
    // Back over the gap, then to the start of the word before it.
    while (offset > 0 && !isWordByteAt(previousBoundary(offset))) offset = previousBoundary(offset);
    while (offset > 0 && isWordByteAt(previousBoundary(offset))) offset = previousBoundary(offset);
  } else {
    // To the end of this word, then over the gap to the next word.
    while (offset < value_.size() && isWordByteAt(offset)) offset = nextBoundary(offset);
    while (offset < value_.size() && !isWordByteAt(offset)) offset = nextBoundary(offset);
  }
  moveTo(offset, extend);
}

void FormTextEditor::selectAll() {
  anchor_ = 0;
  caret_ = value_.size();
}

void FormTextEditor::selectWordAt(size_t offset) {
  offset = clamped(offset);
  // A click just after a word's last letter takes that word.
  if (!isWordByteAt(offset) && offset > 0 && isWordByteAt(previousBoundary(offset))) offset = previousBoundary(offset);
  const bool word = isWordByteAt(offset);
  size_t start = offset, end = offset;
  while (start > 0 && isWordByteAt(previousBoundary(start)) == word) start = previousBoundary(start);
  while (end < value_.size() && isWordByteAt(end) == word) end = nextBoundary(end);
  anchor_ = start;
  caret_ = end;
}

}  // namespace zelk
