/*
 * Computes the value that follows an editing command, leaving its argument untouched. Moves work
 * out a target offset and end in moveSelectionTo; deletions work out a range and end in
 * removeRange. A deletion command that finds a range selected removes that range instead of its
 * unit.
 */
#include "ui/services/text_editing_operations.h"

#include <algorithm>

#include "ui/foundation/utf.h"
#include "ui/services/text_boundaries.h"

namespace ui {
namespace {

// Checked before a selection offset is used to index or cut the text, so the helpers below may
// rely on offsets inside it.
bool usable(const TextEditingValue& value) { return value.isSelectionWithinText(); }

TextRange lineOf(const TextEditingValue& value, int offset, TextAffinity affinity,
                 const LineRangeAt& lineAt) {
  // An empty function selects hard lines, where affinity plays no part.
  return lineAt ? lineAt(offset, affinity) : hardLineAt(value.text, offset);
}

TextEditingValue removeRange(const TextEditingValue& value, int start, int end) {
  // Nothing to delete, as at either end of the text: text and selection stay, but composing is
  // still dropped.
  if (start >= end) return {value.text, value.selection, {}};
  return value.replaced({start, end}, u"");
}

int characterStep(const std::u16string& text, int offset, bool forward) {
  return int(forward ? nextGraphemeBoundary(text, std::size_t(offset))
                     : previousGraphemeBoundary(text, std::size_t(offset)));
}

}  // namespace

TextEditingValue moveSelectionByCharacter(const TextEditingValue& value, bool forward, bool extend) {
  if (!usable(value)) return value;
  const TextSelection& s = value.selection;
  // A range collapses to its edge on that side instead of moving on.
  if (!extend && !s.isCollapsed()) return moveSelectionTo(value, forward ? s.end() : s.start(), false);
  return moveSelectionTo(value, characterStep(value.text, s.extentOffset, forward), extend);
}

TextEditingValue moveSelectionByWord(const TextEditingValue& value, bool forward, bool extend) {
  if (!usable(value)) return value;
  // Unlike a move by character, a selected range does not just collapse to its edge here: the word
  // step starts at its extent.
  int from = value.selection.extentOffset;
  return moveSelectionTo(
      value, forward ? nextWordBoundary(value.text, from) : previousWordBoundary(value.text, from), extend);
}

TextEditingValue moveSelectionToLineEdge(const TextEditingValue& value, bool forward, bool extend,
                                         const LineRangeAt& lineAt) {
  if (!usable(value)) return value;
  const TextSelection& s = value.selection;
  TextRange line = lineOf(value, s.extentOffset, s.affinity, lineAt);
  TextEditingValue next = moveSelectionTo(value, forward ? line.end : line.start, extend);
  // Downstream, the end of a wrapped line is the start of the next one.
  int end = next.selection.extentOffset;
  if (forward && !(lineOf(value, end, TextAffinity::downstream, lineAt) == line))
    next.selection.affinity = TextAffinity::upstream;
  return next;
}

TextEditingValue moveSelectionToDocumentEdge(const TextEditingValue& value, bool forward, bool extend) {
  if (!usable(value)) return value;
  return moveSelectionTo(value, forward ? int(value.text.size()) : 0, extend);
}

// The new selection has the default downstream affinity; a caller that needs upstream sets it
// afterwards.
TextEditingValue moveSelectionTo(const TextEditingValue& value, int offset, bool extend) {
  if (!usable(value)) return value;
  int to = std::clamp(offset, 0, int(value.text.size()));
  TextSelection selection =
      extend ? TextSelection{value.selection.baseOffset, to} : TextSelection::collapsed(to);
  return {value.text, selection, {}};
}

// Needs no usable selection, since the old one is not read.
TextEditingValue selectAllText(const TextEditingValue& value) {
  return {value.text, {0, int(value.text.size())}, {}};
}

TextEditingValue deleteByCharacter(const TextEditingValue& value, bool forward) {
  if (!usable(value)) return value;
  if (!value.selection.isCollapsed()) return deleteSelection(value);
  int caret = value.selection.baseOffset;
  int other = characterStep(value.text, caret, forward);
  // The step may lie on either side of the caret, while removeRange takes its start first.
  return removeRange(value, std::min(caret, other), std::max(caret, other));
}

// In "foo bar" with the caret at 7, a backward deletion removes 4-7 and leaves the space.
TextEditingValue deleteByWord(const TextEditingValue& value, bool forward) {
  if (!usable(value)) return value;
  if (!value.selection.isCollapsed()) return deleteSelection(value);
  int caret = value.selection.baseOffset;
  return forward ? removeRange(value, caret, nextWordBoundary(value.text, caret))
                 : removeRange(value, previousWordBoundary(value.text, caret), caret);
}

TextEditingValue deleteToLineEdge(const TextEditingValue& value, bool forward, const LineRangeAt& lineAt) {
  if (!usable(value)) return value;
  if (!value.selection.isCollapsed()) return deleteSelection(value);
  int caret = value.selection.baseOffset;
  // Affinity decides which line loses text when the caret stands at a wrap. At the end of a hard
  // line, deleting forward gives an empty range, so the line feed stays.
  TextRange line = lineOf(value, caret, value.selection.affinity, lineAt);
  return forward ? removeRange(value, caret, line.end) : removeRange(value, line.start, caret);
}

TextEditingValue insertText(const TextEditingValue& value, std::u16string_view text) {
  if (!usable(value)) return value;
  // Ordered offsets make a backward selection work too: "hello" with base 4, extent 1 and "u"
  // typed becomes "huo", caret at 2. A caret gives an empty range, hence a plain insertion.
  return value.replaced({value.selection.start(), value.selection.end()}, text);
}

TextEditingValue deleteSelection(const TextEditingValue& value) {
  if (!usable(value)) return value;
  return removeRange(value, value.selection.start(), value.selection.end());
}

}  // namespace ui
