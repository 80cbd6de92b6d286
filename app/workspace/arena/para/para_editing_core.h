#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/src/logger.h"
#include "pdf/src/para/para.h"
#include "pdf/src/para/para_text_painter.h"
#include "ui/foundation/future.h"
#include "ui/services/text_editing.h"
#include "ui/widgets/text_editing_intents.h"

namespace folivra {

// What the accessibility service may do with a paragraph being edited.
enum class ParaSemanticsAction {
  setSelection,
  moveCursorBackwardByCharacter,
  moveCursorForwardByCharacter,
  moveCursorBackwardByWord,
  moveCursorForwardByWord,
};

// The paragraph as an accessible text field: read by the view, which has no
// bridge to the desktop's accessibility service yet.
struct ParaSemantics {
  std::u16string value;
  bool isTextField = true;
  bool isMultiline = true;
  bool isObscured = false;
  bool isReadOnly = false;
  bool isFocused = false;
  // Present while the selection is valid.
  std::optional<ui::TextSelection> selection;
  std::vector<ParaSemanticsAction> actions;

  bool hasAction(ParaSemanticsAction action) const;
};

// The selection and editing operations of a paragraph being edited, apart
// from any box: positions are in the paragraph's view space. Operations
// read the paragraph's editing value and the mirror's geometry through the
// painter, build the next value and hand it on; the paragraph itself is
// changed only by whoever takes that value (the editable text state).
class ParaEditingCore : public Logging {
 public:
  using Cause = ui::SelectionChangedCause;
  // A new selection from a gesture or a move; no cause when none is known.
  using SelectionChanged = std::function<void(ui::TextSelection, std::optional<Cause>)>;
  // A new editing value from an editing operation.
  using ValueChanged = std::function<void(const ui::TextEditingValue&, Cause)>;

  ParaEditingCore(Para& para, const ParaTextPainter& painter);
  ~ParaEditingCore() override;

  void setOnSelectionChanged(SelectionChanged callback) { onSelectionChanged_ = std::move(callback); }
  void setOnValueChanged(ValueChanged callback) { onValueChanged_ = std::move(callback); }
  void setHasFocus(bool hasFocus) { hasFocus_ = hasFocus; }
  bool hasFocus() const { return hasFocus_; }
  // The caret rect at offset 0, which caret positions are measured with.
  void setCaretPrototype(const ui::Rect& prototype) { caretPrototype_ = prototype; }
  const ui::Rect& caretPrototype() const { return caretPrototype_; }

  const ui::TextEditingValue& value() const { return para_.value(); }
  const std::u16string& text() const { return para_.value().text; }
  ui::TextSelection selection() const { return para_.value().selection; }
  int cursorResetLocation() const { return cursorResetLocation_; }
  bool wasSelectingVertically() const { return wasSelectingVertically_; }

  // --- Selection from points in view space ---

  void selectPositionAt(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause);
  void selectWordsInRange(ui::Offset from, std::optional<ui::Offset> to, std::optional<Cause> cause);
  // More than one code unit into its word puts the caret at the word's end.
  void selectWordEdgeAt(ui::Offset point, Cause cause);
  void selectAll(Cause cause = Cause::keyboard);
  // The selection-changed step: offsets are lowered to the text length; a
  // selection equal to the current one is passed on only for the keyboard,
  // or to place a focusless caret at 0.
  void setSelection(ui::TextSelection selection, std::optional<Cause> cause);

  // --- Keyboard: by grapheme cluster, word, line, vertical, document ---

  void moveSelectionLeft(Cause cause = Cause::keyboard);
  void moveSelectionRight(Cause cause = Cause::keyboard);
  void extendSelectionLeft(Cause cause = Cause::keyboard);
  void extendSelectionRight(Cause cause = Cause::keyboard);
  void moveSelectionLeftByWord(Cause cause = Cause::keyboard);
  void moveSelectionRightByWord(Cause cause = Cause::keyboard);
  void extendSelectionLeftByWord(Cause cause = Cause::keyboard);
  void extendSelectionRightByWord(Cause cause = Cause::keyboard);
  void moveSelectionLeftByLine(Cause cause = Cause::keyboard);
  void moveSelectionRightByLine(Cause cause = Cause::keyboard);
  void expandSelectionLeftByLine(Cause cause = Cause::keyboard);
  void expandSelectionRightByLine(Cause cause = Cause::keyboard);
  void moveSelectionToStart(Cause cause = Cause::keyboard);
  void moveSelectionToEnd(Cause cause = Cause::keyboard);
  void expandSelectionToStart(Cause cause = Cause::keyboard);
  void expandSelectionToEnd(Cause cause = Cause::keyboard);
  void moveSelectionUp(Cause cause = Cause::keyboard);
  void moveSelectionDown(Cause cause = Cause::keyboard);
  void extendSelectionUp(Cause cause = Cause::keyboard);
  void extendSelectionDown(Cause cause = Cause::keyboard);

  // --- Deletions: a selected range goes whatever the unit ---

  void deleteBackward(Cause cause = Cause::keyboard);
  void deleteForward(Cause cause = Cause::keyboard);
  void deleteByWord(Cause cause = Cause::keyboard);
  void deleteForwardByWord(Cause cause = Cause::keyboard);
  void deleteByLine(Cause cause = Cause::keyboard);
  void deleteForwardByLine(Cause cause = Cause::keyboard);

  // --- Plain-text clipboard ---

  void copy();
  void cut(Cause cause = Cause::toolbar);
  // Completes once the clipboard answered and the value was handed on.
  ui::Future<void> paste(Cause cause = Cause::toolbar);

  // --- Boundaries ---

  // Where a move by word from `offset` ends, to the left (right).
  int leftByWord(int offset) const;
  int rightByWord(int offset) const;
  // The next (previous) word from `offset` that is not only whitespace.
  std::optional<ui::TextRange> nextWord(int offset) const;
  std::optional<ui::TextRange> previousWord(int offset) const;
  // The caret position on the line above (below) `offset`.
  TextPosition positionAbove(int offset) const;
  TextPosition positionBelow(int offset) const;

  // --- Semantics ---

  ParaSemantics semantics() const;
  // `selection` is used by setSelection only; `extend` by the moves.
  void performSemanticsAction(ParaSemanticsAction action, bool extend = false,
                              ui::TextSelection selection = {});

 private:
  void handValue(ui::TextEditingValue value, Cause cause);
  // Removes a selected range, the caret at its start.
  void deleteRange(ui::TextSelection selection, Cause cause);
  // The value without [start, end), with the selection `after`.
  void removeText(int start, int end, ui::TextSelection after, Cause cause);
  // The laid-out line that holds `offset`; none where the mirror has none.
  std::optional<ui::TextRange> lineAt(int offset) const;
  // The start of the grapheme before `offset`; with `skipWhitespace`, the
  // start of the last one that is not whitespace (0 when there is none).
  int previousCharacter(int offset, bool skipWhitespace) const;
  // The end of the grapheme at `offset`; with `skipWhitespace`, whitespace
  // after it is passed over too.
  int nextCharacter(int offset, bool skipWhitespace) const;
  TextPosition positionOnLineBeside(int offset, double firstStep, double secondStep) const;
  ui::TextSelection wordAt(TextPosition position) const;
  bool onlyWhitespace(ui::TextRange range) const;
  bool usable(ui::TextSelection selection) const;

  Para& para_;
  const ParaTextPainter& painter_;
  SelectionChanged onSelectionChanged_;
  ValueChanged onValueChanged_;
  bool hasFocus_ = false;
  ui::Rect caretPrototype_;
  int cursorResetLocation_ = -1;
  bool wasSelectingVertically_ = false;
  // Ends with this object, so a late clipboard answer finds it gone.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>();
};

}  // namespace folivra
