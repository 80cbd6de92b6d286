/*
 * Turns points, keyboard commands, clipboard operations and accessibility actions into a new
 * selection or a new editing value for one paragraph. Neither is stored here: selections leave
 * through setSelection and values through handValue, and the owner's callbacks apply them, so the
 * next command reads the result back from the paragraph. Character steps come from the text
 * itself, while words, lines and points come from the painter, whose layout can lag behind the
 * text; hence the usable() tests and the clamping. Vertical extension also shares
 * cursorResetLocation_ and wasSelectingVertically_, which let it return from the text's end or
 * start to where it came from.
 */
#include "workspace/arena/para/para_editing_core.h"

#include <algorithm>

#include "ui/foundation/utf.h"
#include "ui/services/clipboard.h"
#include "ui/services/text_boundaries.h"

namespace folivra {

namespace {

constexpr char16_t kLineFeed = 0x0A;

// Up and down probe half a line away from the caret's top, then a little
// further for lines whose leading keeps the first probe inside the line.
constexpr double kFirstStepUp = 0.5;
constexpr double kSecondStepUp = 0.8;
constexpr double kFirstStepDown = 1.5;
constexpr double kSecondStepDown = 1.8;

// Counts UTF-16 code units, the unit of the offsets here; a character outside the basic plane
// counts as two.
int length(const std::u16string& text) { return static_cast<int>(text.size()); }

}  // namespace

bool ParaSemantics::hasAction(ParaSemanticsAction action) const {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

ParaEditingCore::ParaEditingCore(Para& para, const ParaTextPainter& painter) : para_(para), painter_(painter) {}

ParaEditingCore::~ParaEditingCore() = default;

// --- Selection from points ---

void ParaEditingCore::selectPositionAt(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause) {
  const TextPosition fromPosition = painter_.getPositionForOffset(from);
  ui::TextSelection next{fromPosition.offset, fromPosition.offset, fromPosition.affinity};
  // The two points are put in text order, so dragging from offset 8 back to 3 gives base 3 and
  // extent 8. The affinity stays that of the first point.
  if (to) {
    const int toOffset = painter_.getPositionForOffset(*to).offset;
    next.baseOffset = std::min(fromPosition.offset, toOffset);
    next.extentOffset = std::max(fromPosition.offset, toOffset);
  }
  setSelection(next, cause);
}

ui::TextSelection ParaEditingCore::wordAt(TextPosition position) const {
  const ui::TextRange word = painter_.getWordBoundary(position);
  // A position at or behind the end of the word found selects nothing: with a word 0 to 5,
  // position 2 gives the whole word and position 5 a caret at 5.
  if (position.offset >= word.end) return {position.offset, position.offset, position.affinity};
  return {word.start, word.end};
}

void ParaEditingCore::selectWordsInRange(ui::Offset from, std::optional<ui::Offset> to,
                                         std::optional<Cause> cause) {
  // Without a second point the first word stands for both ends, and the minimum and maximum below
  // leave it as it is.
  const ui::TextSelection first = wordAt(painter_.getPositionForOffset(from));
  const ui::TextSelection last = to ? wordAt(painter_.getPositionForOffset(*to)) : first;
  // Moving back before the first word still covers both words, in order.
  setSelection({std::min(first.start(), last.start()), std::max(first.end(), last.end()), first.affinity}, cause);
}

void ParaEditingCore::selectWordEdgeAt(ui::Offset point, Cause cause) {
  const TextPosition position = painter_.getPositionForOffset(point);
  const ui::TextRange word = painter_.getWordBoundary(position);
  // Up to one code unit into the word the caret goes to its start, further in to its end: for a
  // word 6 to 11, position 7 gives 6 and position 8 gives 11. The upstream affinity keeps the
  // caret on the word's own line when the line wraps right behind it.
  if (position.offset - word.start <= 1)
    setSelection(ui::TextSelection::collapsed(word.start), cause);
  else
    setSelection({word.end, word.end, ui::TextAffinity::upstream}, cause);
}

void ParaEditingCore::selectAll(Cause cause) { setSelection({0, length(text())}, cause); }

void ParaEditingCore::setSelection(ui::TextSelection next, std::optional<Cause> cause) {
  // The mirror answers points and words from the engine's text, which lags
  // behind local deletions: its offsets may lie past the text's end.
  const int end = length(text());
  // With five code units of text, a selection from 3 to 9 becomes 3 to 5. Negative offsets pass
  // unchanged.
  next.baseOffset = std::min(next.baseOffset, end);
  next.extentOffset = std::min(next.extentOffset, end);
  // In an unfocused paragraph whose caret already stands at 0, a tap at the start changes nothing,
  // yet it has to be reported so that the owner can take the focus.
  const bool focusingEmpty = next.baseOffset == 0 && next.extentOffset == 0 && !hasFocus_;
  // An unchanged selection is swallowed, except in the case above and for the keyboard cause,
  // which is reported regardless.
  if (next == selection() && cause != Cause::keyboard && !focusingEmpty) return;
  if (onSelectionChanged_) onSelectionChanged_(next, cause);
}

// The commands test this before they index or erase: a selection left over from longer text, such
// as offset 5 in three code units, would reach outside the string.
bool ParaEditingCore::usable(ui::TextSelection s) const { return s.isValid() && s.end() <= length(text()); }

// --- Characters and lines ---

int ParaEditingCore::previousCharacter(int offset, bool skipWhitespace) const {
  const std::u16string& t = text();
  if (offset <= 0) return 0;
  // Steps over a whole grapheme, so the caret never lands inside a surrogate pair or a combined
  // character.
  int at = static_cast<int>(ui::previousGraphemeBoundary(t, static_cast<std::size_t>(std::min(offset, length(t)))));
  if (!skipWhitespace) return at;
  // Looks at the character that starts at the offset: in "ab" followed by two blanks, going back
  // from 4 passes 3 and 2 and stops at 1, before the "b".
  while (at > 0 && ui::isTextWhitespace(t[static_cast<std::size_t>(at)]))
    at = static_cast<int>(ui::previousGraphemeBoundary(t, static_cast<std::size_t>(at)));
  return ui::isTextWhitespace(t[static_cast<std::size_t>(at)]) ? 0 : at;
}

int ParaEditingCore::nextCharacter(int offset, bool skipWhitespace) const {
  const std::u16string& t = text();
  if (offset >= length(t)) return length(t);
  int at = static_cast<int>(ui::nextGraphemeBoundary(t, static_cast<std::size_t>(std::max(offset, 0))));
  if (!skipWhitespace) return at;
  // Stops before the next character that is not blank: in "a", two blanks and "b", going on from 0
  // gives 3. Trailing blanks lead to the text's length.
  while (at < length(t) && ui::isTextWhitespace(t[static_cast<std::size_t>(at)]))
    at = static_cast<int>(ui::nextGraphemeBoundary(t, static_cast<std::size_t>(at)));
  return at;
}

std::optional<ui::TextRange> ParaEditingCore::lineAt(int offset) const {
  // Downstream means that an offset at a soft wrap belongs to the line it begins, not the one it
  // ends.
  const ui::TextRange line = painter_.getLineBoundary({offset, ui::TextAffinity::downstream});
  if (!line.isValid()) return std::nullopt;
  return line;
}

int ParaEditingCore::leftByWord(int offset) const {
  if (offset <= 0) return offset;
  if (offset == 1) return 0;
  // Asks for the word around the character before the caret, since the caret itself may stand
  // behind the word: in "hello world", 11 looks at 10 and gives 6.
  return painter_.getWordBoundary({previousCharacter(offset, false), selection().affinity}).start;
}

int ParaEditingCore::rightByWord(int offset) const {
  const int end = length(text());
  if (offset >= end) return offset;
  if (offset == end - 1) return end;
  // Here the character after the caret decides: in "hello world", 6 gives 11.
  return painter_.getWordBoundary({offset, selection().affinity}).end;
}

bool ParaEditingCore::onlyWhitespace(ui::TextRange range) const {
  const std::u16string& t = text();
  // The range is cut to the text, because the painter may answer for text that is longer. An empty
  // range counts as blank.
  for (int i = std::max(range.start, 0); i < std::min(range.end, length(t)); ++i)
    if (!ui::isTextWhitespace(t[static_cast<std::size_t>(i)])) return false;
  return true;
}

std::optional<ui::TextRange> ParaEditingCore::nextWord(int offset) const {
  while (true) {
    const ui::TextRange range = painter_.getWordBoundary({offset, ui::TextAffinity::downstream});
    // An empty or invalid range marks the end of what the painter knows; without this exit the
    // loop would stand still on it.
    if (!range.isValid() || range.isCollapsed()) return std::nullopt;
    if (!onlyWhitespace(range)) return range;
    // Blank stretches are passed over: in "hello world", starting at 5 skips the blank 5 to 6 and
    // returns 6 to 11.
    offset = range.end;
  }
}

std::optional<ui::TextRange> ParaEditingCore::previousWord(int offset) const {
  while (offset >= 0) {
    const ui::TextRange range = painter_.getWordBoundary({offset, ui::TextAffinity::downstream});
    if (!range.isValid() || range.isCollapsed()) return std::nullopt;
    if (!onlyWhitespace(range)) return range;
    // Going on from just before the blank stretch: a blank at 5 leads to 4 and so to the word 0 to
    // 5. A start of 0 gives -1, which ends the loop.
    offset = range.start - 1;
  }
  return std::nullopt;
}

TextPosition ParaEditingCore::positionOnLineBeside(int offset, double firstStep, double secondStep) const {
  const double lineHeight = painter_.preferredLineHeight();
  const ui::Offset caret = painter_.getOffsetForCaret({offset, ui::TextAffinity::downstream}, caretPrototype_);
  const TextPosition first = painter_.getPositionForOffset(caret + ui::Offset{0, firstStep * lineHeight});
  // The same offset means the probe did not leave the line, so the further one is tried. If that
  // yields the same offset too, the callers conclude that there is no line in that direction.
  if (first.offset != offset) return first;
  return painter_.getPositionForOffset(caret + ui::Offset{0, secondStep * lineHeight});
}

TextPosition ParaEditingCore::positionAbove(int offset) const {
  return positionOnLineBeside(offset, -kFirstStepUp, -kSecondStepUp);
}

TextPosition ParaEditingCore::positionBelow(int offset) const {
  return positionOnLineBeside(offset, kFirstStepDown, kSecondStepDown);
}

// --- Moves by character ---

void ParaEditingCore::moveSelectionLeft(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset <= 0)) return;
  // A range collapses to its start without a further step: from 3 to 7, the caret goes to 3, not
  // 2.
  const int next = s.isCollapsed() ? previousCharacter(s.extentOffset, false) : s.start();
  // The remembered place for vertical extension shifts by as much as the extent does.
  cursorResetLocation_ -= s.extentOffset - next;
  setSelection(ui::TextSelection::collapsed(next), cause);
}

void ParaEditingCore::moveSelectionRight(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset >= length(text()))) return;
  // A range collapses to its end in the same manner, so 3 to 7 gives 7.
  const int next = s.isCollapsed() ? nextCharacter(s.extentOffset, false) : s.end();
  setSelection(ui::TextSelection::collapsed(next), cause);
}

void ParaEditingCore::extendSelectionLeft(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.extentOffset <= 0) return;
  // The base stays put and the extent may pass it: base 3 and extent 3 become base 3 and extent 2.
  const int next = previousCharacter(s.extentOffset, false);
  cursorResetLocation_ -= s.extentOffset - next;
  setSelection({s.baseOffset, next, s.affinity}, cause);
}

void ParaEditingCore::extendSelectionRight(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.extentOffset >= length(text())) return;
  const int next = nextCharacter(s.extentOffset, false);
  // Shifts by the character's full width, which is 2 for one made of a surrogate pair.
  cursorResetLocation_ += next - s.extentOffset;
  setSelection({s.baseOffset, next, s.affinity}, cause);
}

// --- Moves by word ---

void ParaEditingCore::moveSelectionLeftByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset <= 0)) return;
  // A range is not collapsed to its edge first, as it is by the character moves: the word is
  // sought from the extent.
  setSelection(ui::TextSelection::collapsed(leftByWord(s.extentOffset)), cause);
}

void ParaEditingCore::moveSelectionRightByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset >= length(text()))) return;
  setSelection(ui::TextSelection::collapsed(rightByWord(s.extentOffset)), cause);
}

void ParaEditingCore::extendSelectionLeftByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.extentOffset <= 0) return;
  setSelection({s.baseOffset, leftByWord(s.extentOffset), s.affinity}, cause);
}

void ParaEditingCore::extendSelectionRightByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.extentOffset >= length(text())) return;
  setSelection({s.baseOffset, rightByWord(s.extentOffset), s.affinity}, cause);
}

// --- Moves by line ---

void ParaEditingCore::moveSelectionLeftByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset <= 0)) return;
  // The character before the caret ends its line (a line feed), or lies
  // on no line: the caret is at a line's start already.
  const int before = previousCharacter(s.extentOffset, false);
  const std::optional<ui::TextRange> beforeLine = lineAt(before);
  if (!beforeLine || before >= beforeLine->end) return;
  // Blanks before the caret belong to no line start worth going to.
  const std::optional<ui::TextRange> line = lineAt(previousCharacter(s.extentOffset, true));
  if (!line) return;
  setSelection(ui::TextSelection::collapsed(line->start), cause);
}

void ParaEditingCore::moveSelectionRightByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  const std::optional<ui::TextRange> current = lineAt(s.extentOffset);
  // A caret at the end of its line stays there, so pressing again does not run on into the next
  // line.
  if (!current || s.extentOffset >= current->end) return;
  // Trailing blanks reach the end of the text, where no line starts: the
  // caret's own line ends there.
  const std::optional<ui::TextRange> line = lineAt(nextCharacter(s.extentOffset, true));
  setSelection(ui::TextSelection::collapsed(line ? line->end : current->end), cause);
}

void ParaEditingCore::expandSelectionLeftByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  // Starts from the left edge whichever way the selection runs, as this command only ever extends
  // leftward.
  const std::optional<ui::TextRange> line = lineAt(previousCharacter(s.start(), true));
  if (!line) return;
  // The edge on the left is the one that moves, so nothing selected is lost: with a line start at
  // 0, base 7 and extent 4 become 7 and 0, while base 4 and extent 7 become 0 and 7.
  if (s.extentOffset <= s.baseOffset)
    setSelection({s.baseOffset, line->start, s.affinity}, cause);
  else
    setSelection({line->start, s.extentOffset, s.affinity}, cause);
}

void ParaEditingCore::expandSelectionRightByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  std::optional<ui::TextRange> line = lineAt(nextCharacter(s.end(), true));
  // At the end of the text, or with nothing but blanks before it, no line starts at the place
  // sought, so the line of the selection's end is asked for instead.
  if (!line) line = lineAt(s.end());
  if (!line) return;
  // The right-hand edge moves: the extent in a forward selection or a caret, the base in a
  // backward one.
  if (s.extentOffset >= s.baseOffset)
    setSelection({s.baseOffset, line->end, s.affinity}, cause);
  else
    setSelection({line->end, s.extentOffset, s.affinity}, cause);
}

// --- Moves to the document's ends ---

void ParaEditingCore::moveSelectionToStart(Cause cause) {
  const ui::TextSelection s = selection();
  // A range whose extent is at 0 still goes on, to be collapsed.
  if (!usable(s) || (s.isCollapsed() && s.extentOffset == 0)) return;
  setSelection(ui::TextSelection::collapsed(0), cause);
}

void ParaEditingCore::moveSelectionToEnd(Cause cause) {
  const ui::TextSelection s = selection();
  const int end = length(text());
  if (!usable(s) || (s.isCollapsed() && s.extentOffset == end)) return;
  setSelection(ui::TextSelection::collapsed(end), cause);
}

void ParaEditingCore::expandSelectionToStart(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.extentOffset == 0) return;
  // The base moves to the right edge so that the old selection stays covered: base 3 and extent 7
  // become base 7 and extent 0.
  setSelection({std::max(0, s.end()), 0}, cause);
}

void ParaEditingCore::expandSelectionToEnd(Cause cause) {
  const ui::TextSelection s = selection();
  const int end = length(text());
  if (!usable(s) || s.extentOffset == end) return;
  // The base moves to the left edge: in ten code units, base 7 and extent 3 become 3 and 10.
  setSelection({std::max(0, s.start()), end}, cause);
}

// --- Vertical moves ---

void ParaEditingCore::moveSelectionUp(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset <= 0)) return;
  const TextPosition above = positionAbove(s.extentOffset);
  // No line above: the caret goes to the very start. A plain move also ends any return that an
  // earlier extension had prepared.
  if (above.offset == s.extentOffset) {
    wasSelectingVertically_ = false;
    return setSelection({0, 0, s.affinity}, cause);
  }
  // Remembered so that a later extension past the text's start or end can find its way back here.
  cursorResetLocation_ = above.offset;
  setSelection({above.offset, above.offset, s.affinity}, cause);
}

void ParaEditingCore::moveSelectionDown(Cause cause) {
  const ui::TextSelection s = selection();
  const int end = length(text());
  if (!usable(s) || (s.isCollapsed() && s.extentOffset >= end)) return;
  const TextPosition below = positionBelow(s.extentOffset);
  // On the last line the caret goes to the end of the text instead.
  if (below.offset == s.extentOffset) {
    wasSelectingVertically_ = false;
    return setSelection({end, end, s.affinity}, cause);
  }
  cursorResetLocation_ = below.offset;
  setSelection({below.offset, below.offset, s.affinity}, cause);
}

void ParaEditingCore::extendSelectionUp(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || (s.isCollapsed() && s.extentOffset <= 0)) return;
  const TextPosition above = positionAbove(s.extentOffset);
  // On the first line the extent jumps to 0, while cursorResetLocation_ keeps the place it left;
  // the mark tells the next extension down to return there.
  if (above.offset == s.extentOffset) {
    wasSelectingVertically_ = true;
    return setSelection({s.baseOffset, 0, s.affinity}, cause);
  }
  // Set here when extending down had run into the text's end. If the extent went from 10 to 24 and
  // then to the end at 30, this step up returns to 24 instead of going one line up from 30.
  if (wasSelectingVertically_) {
    wasSelectingVertically_ = false;
    // A negative reset location points nowhere (none was recorded yet):
    // the extent moves on as usual.
    if (cursorResetLocation_ >= 0) return setSelection({s.baseOffset, cursorResetLocation_, s.affinity}, cause);
  }
  cursorResetLocation_ = above.offset;
  setSelection({s.baseOffset, above.offset, s.affinity}, cause);
}

void ParaEditingCore::extendSelectionDown(Cause cause) {
  const ui::TextSelection s = selection();
  const int end = length(text());
  if (!usable(s) || (s.isCollapsed() && s.extentOffset >= end)) return;
  const TextPosition below = positionBelow(s.extentOffset);
  // On the last line the extent jumps to the end, and the mark prepares the way back for
  // extendSelectionUp.
  if (below.offset == s.extentOffset) {
    wasSelectingVertically_ = true;
    return setSelection({s.baseOffset, end, s.affinity}, cause);
  }
  // The way back from the start: an extent that went up from 25 to 5 and then to 0 returns to 5
  // here, not to the line below offset 0.
  if (wasSelectingVertically_) {
    wasSelectingVertically_ = false;
    // A negative reset location points nowhere (none was recorded yet):
    // the extent moves on as usual.
    if (cursorResetLocation_ >= 0) return setSelection({s.baseOffset, cursorResetLocation_, s.affinity}, cause);
  }
  cursorResetLocation_ = below.offset;
  setSelection({s.baseOffset, below.offset, s.affinity}, cause);
}

// --- Deletions ---

void ParaEditingCore::handValue(ui::TextEditingValue next, Cause cause) {
  if (onValueChanged_) onValueChanged_(next, cause);
}

void ParaEditingCore::removeText(int start, int end, ui::TextSelection after, Cause cause) {
  std::u16string t = text();
  // Needs a start within the text and an end not before it: erase throws for a start past the end,
  // and a negative length would turn into a huge count and delete the rest. The selection passed
  // in must already fit the shortened text.
  t.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  handValue({std::move(t), after, ui::TextRange::empty()}, cause);
}

void ParaEditingCore::deleteRange(ui::TextSelection s, Cause cause) {
  removeText(s.start(), s.end(), ui::TextSelection::collapsed(s.start()), cause);
}

void ParaEditingCore::deleteBackward(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  if (s.start() == 0) return;
  // Removes a whole grapheme: behind "a" and a surrogate pair, the caret at 3 deletes 1 to 3.
  const int boundary = previousCharacter(s.start(), false);
  removeText(boundary, s.start(), ui::TextSelection::collapsed(boundary), cause);
}

void ParaEditingCore::deleteForward(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  if (s.end() >= length(text())) return;
  // The text goes from behind the caret, so the old selection still fits and is kept.
  removeText(s.end(), nextCharacter(s.end(), false), s, cause);
}

void ParaEditingCore::deleteByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  // Blanks before the caret go together with the word before them: in "hello world" and two
  // blanks, the caret at 13 is trimmed to 11, the word starts at 6, and 6 to 13 is removed. With
  // blanks alone, everything before the caret goes.
  int trimmed = s.start();
  while (trimmed > 0 && ui::isTextWhitespace(text()[static_cast<std::size_t>(trimmed - 1)])) --trimmed;
  if (s.start() == 0) return;
  // The minimum keeps the boundary from lying behind the caret when the painter answers from other
  // text.
  const int boundary = std::min(leftByWord(trimmed), trimmed);
  removeText(boundary, s.start(), ui::TextSelection::collapsed(boundary), cause);
}

void ParaEditingCore::deleteForwardByWord(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  if (s.end() >= length(text())) return;
  // The maximum rules out a negative length; an end past the text does no harm, since erase stops
  // at the last code unit.
  removeText(s.end(), std::max(rightByWord(s.end()), s.end()), s, cause);
}

void ParaEditingCore::deleteByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  const int caret = s.start();
  // Right behind a line feed there is nothing of this line to delete, and the line feed itself is
  // spared.
  if (caret == 0 || text()[static_cast<std::size_t>(caret - 1)] == kLineFeed) return;
  // The mirror may lag behind local edits: a line it does not know, or one
  // that starts after the caret, deletes nothing.
  const std::optional<ui::TextRange> line = lineAt(caret - 1);
  if (!line || line->start > caret) return;
  removeText(line->start, caret, ui::TextSelection::collapsed(line->start), cause);
}

void ParaEditingCore::deleteForwardByLine(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s)) return;
  if (!s.isCollapsed()) return deleteRange(s, cause);
  const int caret = s.end();
  // In front of a line feed nothing is left of the line, so lines are not joined.
  if (caret >= length(text()) || text()[static_cast<std::size_t>(caret)] == kLineFeed) return;
  const std::optional<ui::TextRange> line = lineAt(caret);
  if (!line || line->end < caret) return;
  // A line end beyond the text, from a layout that is still longer, is cut to the text's length.
  removeText(caret, std::min(line->end, length(text())), s, cause);
}

// --- Clipboard ---

void ParaEditingCore::copy() {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.isCollapsed()) return;
  ui::Clipboard::setText(ui::utf16ToUtf8(value().selectedText()));
}

void ParaEditingCore::cut(Cause cause) {
  const ui::TextSelection s = selection();
  if (!usable(s) || s.isCollapsed()) return;
  // Has to come first: copy() reads the paragraph's present selection, which the deletion
  // replaces.
  copy();
  deleteRange(s, cause);
}

ui::Future<void> ParaEditingCore::paste(Cause cause) {
  if (!usable(selection())) co_return;
  // The core may be destroyed while the clipboard is awaited. This copy lives in the coroutine, so
  // it can be tested afterwards without touching a member.
  std::weak_ptr<int> alive = lifetime_;
  const std::optional<std::string> pasted = co_await ui::Clipboard::getText();
  if (alive.expired() || !pasted) co_return;
  // The value may have changed while the clipboard answered: paste into
  // the one there is now, behind what was typed meanwhile.
  para_.settleImeCaret();
  // Read and tested anew, as the selection tested before the wait may no longer fit the text.
  const ui::TextSelection s = selection();
  if (!usable(s)) co_return;
  // The clipboard's UTF-8 becomes UTF-16, so the length logged below counts the same units as the
  // offsets.
  const std::u16string inserted = ui::utf8ToUtf16(*pasted);
  // The text around the selection is the user's document: only its
  // lengths are worth a line.
  logDebug("[para] paste: BEFORE: " + std::to_string(s.start()) + " code units, AFTER: " +
           std::to_string(length(text()) - s.end()) + " code units, pasted " + std::to_string(length(inserted)));
  handValue(value().replaced({s.start(), s.end()}, inserted), cause);
}

// --- Semantics ---

ParaSemantics ParaEditingCore::semantics() const {
  ParaSemantics node;
  node.value = text();
  node.isFocused = hasFocus_;
  using A = ParaSemanticsAction;
  // Offered even when there is no usable selection, so that a focused paragraph can be given one.
  if (hasFocus_) node.actions.push_back(A::setSelection);
  const ui::TextSelection s = selection();
  // Without a usable selection there is no place to move from, so no moves are offered.
  if (!usable(s)) return node;
  node.selection = s;
  // No offset before the extent means the start of the text, and the backward moves are left out;
  // the forward ones follow the same rule at the end.
  if (painter_.getOffsetBefore(s.extentOffset)) {
    node.actions.push_back(A::moveCursorBackwardByCharacter);
    node.actions.push_back(A::moveCursorBackwardByWord);
  }
  if (painter_.getOffsetAfter(s.extentOffset)) {
    node.actions.push_back(A::moveCursorForwardByCharacter);
    node.actions.push_back(A::moveCursorForwardByWord);
  }
  return node;
}

void ParaEditingCore::performSemanticsAction(ParaSemanticsAction action, bool extend, ui::TextSelection requested) {
  using A = ParaSemanticsAction;
  const ParaSemantics node = semantics();
  // Checked against the present state, not against what was offered earlier. Past this test
  // setSelection has the focus and a move has a usable selection to start from.
  if (!node.hasAction(action)) return;
  if (action == A::setSelection) {
    // The accessibility service asks for what it likes: a negative offset
    // selects nothing.
    if (!requested.isValid()) return;
    // The keyboard cause makes setSelection report the request even when it changes nothing;
    // offsets past the end are still cut.
    return setSelection(requested, Cause::keyboard);
  }
  const ui::TextSelection s = selection();
  std::optional<int> extent;
  switch (action) {
    case A::moveCursorBackwardByCharacter: extent = painter_.getOffsetBefore(s.extentOffset); break;
    case A::moveCursorForwardByCharacter: extent = painter_.getOffsetAfter(s.extentOffset); break;
    case A::moveCursorBackwardByWord: {
      const ui::TextRange current = painter_.getWordBoundary({s.extentOffset, s.affinity});
      // Goes to the start of the word before the current one: in "hello world", an extent of 8
      // lies in 6 to 11, the search starts at 5, skips the blank and gives 0.
      if (auto word = previousWord(current.start - 1)) extent = word->start;
      break;
    }
    case A::moveCursorForwardByWord: {
      const ui::TextRange current = painter_.getWordBoundary({s.extentOffset, s.affinity});
      // Goes to the next word's start, not the current one's end: in "hello world", an extent of 2
      // gives 6.
      if (auto word = nextWord(current.end)) extent = word->start;
      break;
    }
    // Handled above; listed so that the switch names every action.
    case A::setSelection: break;
  }
  // With no character or word in that direction the selection stays as it is.
  if (!extent) return;
  setSelection({extend ? s.baseOffset : *extent, *extent}, Cause::keyboard);
}

}  // namespace folivra
