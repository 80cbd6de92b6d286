#include "form_text_editor.h"

#include <algorithm>

namespace zelk {
namespace {

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

constexpr char32_t kZeroWidthJoiner = 0x200D;

// The code point starting at `offset` (a lead byte); 0 for a broken one.
char32_t codePointAt(const std::string& text, size_t offset) {
  const auto lead = static_cast<unsigned char>(text[offset]);
  const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || offset + length > text.size()) return 0;
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[offset + i]) & 0x3F);
  return cp;
}

// Code points drawn as part of the character before them: combining marks,
// variation selectors, emoji skin tones, and whatever a joiner joins.
bool extendsPrevious(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
         (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
         (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0100 && cp <= 0xE01EF) || cp == kZeroWidthJoiner;
}

// Offsets one code point on, or back.
size_t nextCodePoint(const std::string& text, size_t offset) {
  if (offset >= text.size()) return text.size();
  ++offset;
  while (offset < text.size() && isContinuationByte(text[offset])) ++offset;
  return offset;
}
size_t previousCodePoint(const std::string& text, size_t offset) {
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && isContinuationByte(text[offset])) --offset;
  return offset;
}

// True when a character boundary lies between the code points that meet
// at `offset` (itself on a code point boundary).
bool breaksAt(const std::string& text, size_t offset) {
  if (offset == 0 || offset >= text.size()) return true;
  if (extendsPrevious(codePointAt(text, offset))) return false;
  return codePointAt(text, previousCodePoint(text, offset)) != kZeroWidthJoiner;
}

size_t codePointCount(const std::string& text, size_t start, size_t end) {
  size_t count = 0;
  for (size_t i = start; i < end; ++i) count += !isContinuationByte(text[i]);
  return count;
}

// The longest head of `text` with at most `count` code points.
std::string firstCodePoints(const std::string& text, size_t count) {
  size_t end = 0;
  for (size_t taken = 0; end < text.size() && taken < count; ++taken) end = nextCodePoint(text, end);
  return text.substr(0, end);
}

// Words are runs of letters and digits; any non-ASCII code point counts as
// a letter, which keeps accented and non-Latin words whole.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '_';
}

}  // namespace

FormTextEditor::FormTextEditor(std::string value, size_t maxLength)
    : value_(std::move(value)), caret_(value_.size()), anchor_(caret_), maxLength_(maxLength) {}

std::string FormTextEditor::selectedText() const {
  return value_.substr(selectionStart(), selectionEnd() - selectionStart());
}

size_t FormTextEditor::clamped(size_t offset) const {
  offset = std::min(offset, value_.size());
  while (offset > 0 && offset < value_.size() && isContinuationByte(value_[offset])) --offset;
  while (!breaksAt(value_, offset)) offset = previousCodePoint(value_, offset);
  return offset;
}

bool FormTextEditor::isBoundary(size_t offset) const { return offset <= value_.size() && clamped(offset) == offset; }

size_t FormTextEditor::previousBoundary(size_t offset) const {
  offset = clamped(offset);
  do {
    offset = previousCodePoint(value_, offset);
  } while (!breaksAt(value_, offset));
  return offset;
}

size_t FormTextEditor::nextBoundary(size_t offset) const {
  offset = clamped(offset);
  do {
    offset = nextCodePoint(value_, offset);
  } while (!breaksAt(value_, offset));
  return offset;
}

bool FormTextEditor::isWordByteAt(size_t offset) const { return offset < value_.size() && isWordByte(value_[offset]); }

void FormTextEditor::restore(const State& state) {
  value_ = state.value;
  caret_ = state.caret;
  anchor_ = state.anchor;
}

void FormTextEditor::remember(std::deque<State>& history) {
  history.push_back(state());
  size_t bytes = 0;
  for (const State& step : history) bytes += step.value.size();
  while (history.size() > 1 && (history.size() > kHistorySteps || bytes > kHistoryBytes)) {
    bytes -= history.front().value.size();
    history.pop_front();
  }
}

void FormTextEditor::replaceSelection(const std::string& text) {
  const size_t start = selectionStart();
  value_.replace(start, selectionEnd() - start, text);
  caret_ = anchor_ = start + text.size();
}

bool FormTextEditor::insert(const std::string& text) {
  std::string fitting = text;
  if (maxLength_ > 0) {
    const size_t kept = codePointCount(value_, 0, value_.size()) -
                        codePointCount(value_, selectionStart(), selectionEnd());
    fitting = firstCodePoints(text, maxLength_ > kept ? maxLength_ - kept : 0);
  }
  if (fitting.empty() && !hasSelection()) return false;
  remember(undo_);
  redo_.clear();
  replaceSelection(fitting);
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
  remember(redo_);
  restore(undo_.back());
  undo_.pop_back();
  return true;
}

bool FormTextEditor::redo() {
  if (redo_.empty()) return false;
  remember(undo_);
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
