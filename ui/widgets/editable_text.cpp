/*
 * Holds the state of a text field and keeps its controller, the input method and the painted box
 * in step. Key intents, pointer selection and input-method reports each work out a whole new
 * value, which setValue stores in the controller; the controller's listener then records history,
 * keeps the caret shown and asks for a rebuild. Gaining focus opens the input connection, losing
 * it closes it. Owner callbacks may unmount the field and calls to the input method may end the
 * connection, so both are checked again afterwards.
 */
#include "ui/widgets/editable_text.h"

#include "ui/foundation/utf.h"
#include "ui/services/clipboard.h"
#include "ui/services/text_boundaries.h"
#include "ui/services/text_editing_operations.h"
#include "ui/gestures/binding.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/gesture_detector.h"
#include "ui/widgets/focus_scope.h"
#include "ui/widgets/render_object_widget.h"
#include "ui/widgets/state_coroutine.h"
#include "ui/widgets/text.h"
#include "ui/widgets/text_editing_intents.h"

namespace ui {
namespace {

// The editable box, configured from the state on every build.
class EditableBox : public LeafRenderObjectWidget {
 public:
  EditableBox(Key key, EditableConfiguration configuration, std::shared_ptr<ValueListenable<bool>> showCursor)
      : LeafRenderObjectWidget(std::move(key)),
        configuration(std::move(configuration)),
        showCursor(std::move(showCursor)) {}
  std::unique_ptr<RenderObject> createRenderObject(BuildContext&) const override {
    auto box = std::make_unique<RenderEditable>(configuration);
    box->setShowCursor(showCursor);
    return box;
  }
  // The render object lives on across builds, so each build must hand it the whole configuration
  // again, the cursor's listenable included.
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    auto& box = static_cast<RenderEditable&>(renderObject);
    box.configure(configuration);
    box.setShowCursor(showCursor);
  }
  EditableConfiguration configuration;
  std::shared_ptr<ValueListenable<bool>> showCursor;
};

template <class I, class F>
std::pair<const std::type_index, std::shared_ptr<Action>> editingAction(EditableTextState& field, F run) {
  return overridableAction<I>(field, std::move(run));
}

}  // namespace

std::unique_ptr<StateBase> EditableText::createState() const { return std::make_unique<EditableTextState>(); }

// The actions are built once and capture this state, so they read the current widget and value
// each time they run. History starts from the value the controller already holds, which gives the
// first undo something to return to.
void EditableTextState::initState() {
  actions_ = editingActions();
  history_.emplace(value());
  controllerListener_ = controller().addListener([this] { onControllerChanged(); });
}

void EditableTextState::didUpdateWidget(const EditableText& oldWidget) {
  if (oldWidget.args.controller != widget().args.controller) {
    // The stored listener handle belongs to the old controller, so it is removed there before the
    // new controller's handle overwrites it.
    oldWidget.args.controller->removeListener(controllerListener_);
    controllerListener_ = controller().addListener([this] { onControllerChanged(); });
    // A fresh history keeps undo from bringing the old controller's text into the new one.
    history_.emplace(value());
    if (hasInputConnection()) connection_->setEditingState(value());
  }
  // The input method learns of another kind of field by a new connection.
  if (!(inputConfiguration(oldWidget.args) == inputConfiguration(widget().args))) {
    closeInputConnection();
    // An unfocused field stays disconnected; it gets the new configuration when focus next opens a
    // connection.
    if (hasFocus_) openInputConnection();
  }
  updateCaretBlink();
}

// The listener goes first, so that nothing done while closing calls back into this state. Stopping
// the blink ends a timer whose callback captures the blink object held here.
void EditableTextState::dispose() {
  controller().removeListener(controllerListener_);
  closeInputConnection();
  blink_.stop();
}

// Works from the arguments alone, so that didUpdateWidget can compare the old widget's result with
// the new one's. With maxLines 1 and no action given, the result is a text field with the done
// action; with maxLines 3 it is multiline with newline. Obscured text turns autocorrection off
// whatever the widget asks.
TextInputConfiguration EditableTextState::inputConfiguration(const EditableText::Args& a) {
  bool multiline = a.maxLines != 1;
  return {
      .inputType = multiline ? TextInputType::multiline : TextInputType::text,
      .inputAction = a.textInputAction.value_or(multiline ? TextInputAction::newline : TextInputAction::done),
      .obscureText = a.obscureText,
      .autocorrect = a.autocorrect && !a.obscureText,
      .readOnly = a.readOnly,
      .enableDeltaModel = true,
  };
}

// The widget's node wins and is not owned here. Otherwise a node is made on first need and kept by
// the state, so later calls return the same one; the const_cast allows that from a const method.
FocusNode& EditableTextState::focusNode() const {
  if (widget().args.focusNode) return *widget().args.focusNode;
  if (!ownFocusNode_) const_cast<EditableTextState*>(this)->ownFocusNode_ = std::make_unique<FocusNode>();
  return *ownFocusNode_;
}

// With focus, the connection is opened or shown again, which helps when the input method was
// closed but focus stayed. Without it, asking for focus is enough: the focus change reaches
// setFocused, which opens the connection.
void EditableTextState::requestKeyboard() {
  if (hasFocus_)
    openInputConnection();
  else
    focusNode().requestFocus();
}

void EditableTextState::setFocused(bool focused) {
  if (focused == hasFocus_) return;
  hasFocus_ = focused;
  if (focused) {
    TextEditingValue v = value();
    // Select-all takes precedence. Otherwise a selection that does not fit the text becomes a
    // caret at the end: offset 5 for a text of five UTF-16 units. A valid selection is kept.
    if (widget().args.selectAllOnFocus)
      v = selectAllText(v);
    else if (!v.isSelectionWithinText())
      v.selection = TextSelection::collapsed(int(v.text.size()));
    // The value is settled before the connection opens, so the first state the input method gets
    // already has this selection.
    if (!(v == value())) setValue(v, false);
    openInputConnection();
  } else {
    // Closing comes first, so that clearing the composing range is not reported to an input method
    // this field has just left.
    closeInputConnection();
    finishComposing();
  }
  updateCaretBlink();
  setState();
}

// Can be called again while connected: the existing connection is then only shown. A read-only
// field does not connect, though it can still hold focus and a selection.
void EditableTextState::openInputConnection() {
  if (widget().args.readOnly) return;
  if (!hasInputConnection()) {
    connection_ = TextInput::attach(*this, inputConfiguration(widget().args));
    connection_->setEditingState(value());
    // The input method may let go of the field while it is told its state.
    if (!connection_) return;
  }
  connection_->show();
  reportGeometryAfterFrame();
  if (auto* binding = WidgetsBinding::instance()) binding->scheduleFrame();
}

void EditableTextState::closeInputConnection() {
  if (connection_) connection_->close();
  connection_.reset();
}

// Drops the composing mark but keeps the text and selection, so what was being composed stays as
// ordinary text.
void EditableTextState::finishComposing() {
  if (!value().composing.isValid()) return;
  TextEditingValue v = value();
  v.composing = TextRange::empty();
  setValue(v, false);
}

// The caret blinks only with focus and a valid, collapsed selection; a selected range shows none.
// A running blink is left alone, so calling this on each widget update does not reset its rhythm.
void EditableTextState::updateCaretBlink() {
  bool wanted = hasFocus_ && value().isSelectionWithinText() && value().selection.isCollapsed();
  if (!wanted)
    blink_.stop();
  else if (!blink_.isBlinking())
    blink_.start();
}

// The common way in for changes made by the field or the input method. An equal value returns
// early, which stops needless notifications and echoes.
void EditableTextState::setValue(const TextEditingValue& next, bool fromInputMethod) {
  if (next == value()) return;
  // Compared before the controller changes, since value() gives the new text afterwards. Moving
  // the caret alone thus does not call onChanged.
  bool textChanged = next.text != value().text;
  // The flag tells onControllerChanged that the change came from here, so it leaves informing the
  // input method to the end of this method.
  settingValue_ = true;
  controller().setValue(next);
  settingValue_ = false;
  if (textChanged && widget().args.onChanged) widget().args.onChanged(utf16ToUtf8(value().text));
  if (!mounted()) return;  // the owner may close the screen on a change
  // The input method already holds what it reported, unless the owner
  // changed that meanwhile (a filter in onChanged): then it must follow.
  if (hasInputConnection() && (!fromInputMethod || !(value() == next))) connection_->setEditingState(value());
}

// Runs for changes from both sides, the field's own and the owner's, so history also records text
// the owner sets and values restored by undo or redo.
void EditableTextState::onControllerChanged() {
  const TextEditingValue& v = value();
  history_->record(v);
  // The owner set the value itself: the input method must follow.
  if (!settingValue_ && hasInputConnection()) connection_->setEditingState(v);
  // The caret stays shown while the user edits.
  if (hasFocus_) blink_.start();
  // Restarting the blink above ignores the selection; this stops it again if the change left a
  // range selected.
  updateCaretBlink();
  setState();
}

// Edits by key, pointer or clipboard pass through here. A read-only field refuses a different text
// but accepts a new selection, so its text can still be selected and copied.
void EditableTextState::userUpdateTextEditingValue(const TextEditingValue& next) {
  if (widget().args.readOnly && next.text != value().text) return;
  setValue(next, false);
}

void EditableTextState::updateEditingValue(const TextEditingValue& next) {
  if (widget().args.readOnly) return;
  setValue(next, true);
}

void EditableTextState::updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) {
  if (widget().args.readOnly) return;
  TextEditingValue next = value();
  // Each delta applies to the result of the one before, so their order matters. The controller is
  // set once at the end, and onChanged runs at most once for the batch.
  for (const TextEditingDelta& delta : deltas) next = applyDelta(next, delta);
  setValue(next, true);
}

void EditableTextState::performAction(TextInputAction action) {
  if (action == TextInputAction::newline) return;  // the line break arrives as text
  // Composing ends before the owner is told, so the submitted value is no longer marked as
  // unfinished input.
  finishComposing();
  if (widget().args.onSubmitted) widget().args.onSubmitted(utf16ToUtf8(value().text));
  if (!mounted()) return;  // submitting may close the screen
  switch (action) {
    case TextInputAction::next:
      focusNode().nextFocus();
      break;
    case TextInputAction::previous:
      focusNode().previousFocus();
      break;
    case TextInputAction::done:
    case TextInputAction::go:
    case TextInputAction::search:
    case TextInputAction::send:
      focusNode().unfocus();
      break;
    default:
      break;
  }
}

// The other side has already ended the connection, so it is dropped without close(). Dropping it
// before finishing the composition keeps setValue from reporting to it.
void EditableTextState::connectionClosed() {
  connection_.reset();
  finishComposing();
}

// Looks the box up through its key on each call rather than storing it. The result is null when
// the field is unmounted or the key has no context, so callers must test it.
RenderEditable* EditableTextState::renderEditable() const {
  BuildContext* box = mounted() ? boxKey_.currentContext() : nullptr;
  return box ? dynamic_cast<RenderEditable*>(box->findRenderObject()) : nullptr;
}

void EditableTextState::handleScrollSignal(const PointerEvent& event) {
  const double dy = event.scrollDelta.dy;
  RenderEditable* box = renderEditable();
  GestureBinding* binding = GestureBinding::instance();
  // At the end that way the wheel goes on to a scrollable around the field.
  if (!box || !binding || !box->canScrollBy(dy)) return;
  // The handler may run after this method returns, so it keeps a weak reference to the state and
  // looks the box up again instead of holding a pointer that could dangle.
  binding->pointerSignalResolver().registerHandler(event, [weak = weak_from_this(), this, dy](const PointerEvent&) {
    if (weak.expired()) return;
    if (RenderEditable* box = renderEditable()) box->scrollBy(dy);
  });
}

void EditableTextState::handlePanZoomUpdate(const PointerEvent& event) {
  // The text follows the fingers: moving them down shows what is above.
  if (RenderEditable* box = renderEditable()) box->scrollBy(-event.panDelta.dy);
}

// Each unit computes a new value and goes through userUpdateTextEditingValue, so moves work in
// read-only fields too. The line lookup stays empty when there is no box.
void EditableTextState::moveSelection(TextEditingUnit unit, bool forward, bool extend) {
  const TextEditingValue& v = value();
  RenderEditable* box = renderEditable();
  LineRangeAt lineAt;
  if (box) lineAt = [box](int offset, TextAffinity affinity) { return box->lineAt(offset, affinity); };
  switch (unit) {
    case TextEditingUnit::character:
      return userUpdateTextEditingValue(moveSelectionByCharacter(v, forward, extend));
    case TextEditingUnit::word:
      // Word moves would tell where the spaces of a secret are.
      if (widget().args.obscureText) return moveSelection(TextEditingUnit::document, forward, extend);
      return userUpdateTextEditingValue(moveSelectionByWord(v, forward, extend));
    case TextEditingUnit::line:
      return userUpdateTextEditingValue(moveSelectionToLineEdge(v, forward, extend, lineAt));
    case TextEditingUnit::document:
      return userUpdateTextEditingValue(moveSelectionToDocumentEdge(v, forward, extend));
    case TextEditingUnit::verticalLine: {
      if (!v.isSelectionWithinText()) return;
      int from = v.selection.extentOffset;
      TextAffinity affinity = v.selection.affinity;
      int to =
          box ? (forward ? box->positionBelow(from, affinity) : box->positionAbove(from, affinity)) : from;
      // From the first (last) line the caret goes to the start (end).
      if (to == from) return moveSelection(TextEditingUnit::document, forward, extend);
      // Vertical moves start from the moving end of the selection. With base 2 and extent 9, a
      // move down with extend keeps 2 and moves only the 9.
      return userUpdateTextEditingValue(moveSelectionTo(v, to, extend));
    }
  }
}

void EditableTextState::moveSelectionHorizontally(TextEditingUnit unit, bool rightward, bool extend) {
  RenderEditable* box = renderEditable();
  if (!box || box->configuration().textDirection != TextDirection::rtl)
    return moveSelection(unit, rightward, extend);
  // Right-to-left: the caret goes the way the arrow points, which is back
  // in the text, and through runs of either direction in the order shown.
  const TextEditingValue& v = value();
  const TextSelection& s = v.selection;
  // Only a character step that extends or moves a lone caret can go by the order shown. Other
  // moves flip the direction instead: in right-to-left text the Right arrow with Ctrl goes one
  // word back, and collapsing a range also uses the flipped direction.
  if (unit != TextEditingUnit::character || !v.isSelectionWithinText() || (!extend && !s.isCollapsed()))
    return moveSelection(unit, !rightward, extend);
  userUpdateTextEditingValue(moveSelectionTo(v, box->positionBeside(s.extentOffset, rightward), extend));
}

// Refusing the change in a read-only field is left to userUpdateTextEditingValue. The document and
// vertical units have no deletion of their own and delete to the line's edge.
void EditableTextState::deleteText(TextEditingUnit unit, bool forward) {
  const TextEditingValue& v = value();
  RenderEditable* box = renderEditable();
  switch (unit) {
    case TextEditingUnit::character:
      return userUpdateTextEditingValue(deleteByCharacter(v, forward));
    case TextEditingUnit::word:
      // Stopping at a word's edge would show where the spaces are in obscured text, so the whole
      // stretch to the line's edge goes.
      if (widget().args.obscureText) return deleteText(TextEditingUnit::line, forward);
      return userUpdateTextEditingValue(deleteByWord(v, forward));
    case TextEditingUnit::line:
    case TextEditingUnit::document:
    case TextEditingUnit::verticalLine: {
      LineRangeAt lineAt;
      if (box) lineAt = [box](int offset, TextAffinity affinity) { return box->lineAt(offset, affinity); };
      return userUpdateTextEditingValue(deleteToLineEdge(v, forward, lineAt));
    }
  }
}

void EditableTextState::selectAll() { userUpdateTextEditingValue(selectAllText(value())); }

void EditableTextState::copySelection() {
  // A secret never leaves its field.
  if (widget().args.obscureText) return;
  std::u16string selected = value().selectedText();
  if (!selected.empty()) Clipboard::setText(utf16ToUtf8(selected));
}

void EditableTextState::cutSelection() {
  // With nothing selected, the clipboard keeps what it held. A read-only field must stop before
  // copying, or the cut would act as a copy.
  if (widget().args.obscureText || widget().args.readOnly || value().selectedText().empty()) return;
  // Copying must come before the deletion, which removes the selected text.
  copySelection();
  userUpdateTextEditingValue(deleteSelection(value()));
}

Future<void> EditableTextState::pasteText() {
  std::optional<std::string> text = co_await Clipboard::getText();
  // The clipboard answers later, and by then the field may be gone or read-only, so these checks
  // belong after the wait. The value and selection are also read after it, so the text goes in
  // where the caret is now.
  if (!mounted() || !text || widget().args.readOnly) co_return;
  std::u16string pasted = utf8ToUtf16(*text);
  // A field whose configuration takes no line breaks gets the pasted text without them.
  if (!takesLineBreaks(inputConfiguration(widget().args))) pasted = withoutLineBreaks(pasted);
  userUpdateTextEditingValue(insertText(value(), pasted));
}

void EditableTextState::undo() {
  // Without a step to go back to, nothing changes. A restored value takes the normal path, so
  // onChanged and the input method hear of it, and a read-only field refuses a different text.
  if (auto step = history_->undo()) userUpdateTextEditingValue(*step);
}

void EditableTextState::redo() {
  if (auto step = history_->redo()) userUpdateTextEditingValue(*step);
}

void EditableTextState::selectPositionAt(Offset local, bool extend) {
  RenderEditable* box = renderEditable();
  if (!box) return;
  int position = box->positionForPoint(local);
  const TextEditingValue& v = value();
  // Extending keeps the fixed end: with base 2, a press at position 7 selects 2 to 7. Without a
  // valid selection to extend, the press just places the caret.
  TextSelection s = extend && v.isSelectionWithinText() ? TextSelection{v.selection.baseOffset, position}
                                                        : TextSelection::collapsed(position);
  // The empty last member clears the composing range, so placing the caret ends a composition but
  // keeps its text.
  userUpdateTextEditingValue({v.text, s, {}});
}

void EditableTextState::selectWordAt(Offset local) {
  RenderEditable* box = renderEditable();
  if (!box) return;
  // The words of a secret are not shown: a double click takes it all.
  if (widget().args.obscureText) return selectAll();
  // Uses the character under the point rather than the nearest caret position, which could fall on
  // the far side of that character and pick the next word.
  TextRange word = wordBoundaryAt(value().text, box->characterAtPoint(local));
  userUpdateTextEditingValue({value().text, {word.start, word.end}, {}});
}

void EditableTextState::selectRange(Offset from, Offset to) {
  RenderEditable* box = renderEditable();
  if (!box) return;
  // The base comes from the first point and the extent from the second, so dragging backwards
  // gives a base greater than the extent.
  userUpdateTextEditingValue({value().text, {box->positionForPoint(from), box->positionForPoint(to)}, {}});
}

void EditableTextState::reportGeometryAfterFrame() {
  auto* binding = WidgetsBinding::instance();
  // The pending flag allows one waiting callback at a time, however often builds and
  // openInputConnection ask. With no connection the chain ends here.
  if (geometryReportPending_ || !binding || !hasInputConnection()) return;
  geometryReportPending_ = true;
  // Again after every frame while connected, since the field may move
  // without being rebuilt; a callback added here waits for the next frame.
  std::weak_ptr<StateBase> weak = weak_from_this();
  binding->addPostFrameCallback([this, weak](Duration) {
    if (weak.expired()) return;
    // Cleared before asking again, or the call below would see a report still pending and the
    // chain would stop after one frame.
    geometryReportPending_ = false;
    reportGeometry();
    reportGeometryAfterFrame();
  });
}

void EditableTextState::reportGeometry() {
  RenderEditable* box = renderEditable();
  if (!box || !box->hasSize() || !hasInputConnection()) return;
  const TextEditingValue& v = value();
  connection_->setEditableSizeAndTransform(box->size(), box->getTransformTo(nullptr));
  // Told where the field stands, the input method may let go of it at once
  // (its window handing the focus on), which ends the connection.
  if (!hasInputConnection()) return;
  int composingStart = v.composing.isValid() ? v.composing.start : 0;
  // When the box has no rectangle for the composing range, the caret's rectangle stands in, taken
  // at the composition's start or at offset 0 without one.
  connection_->setComposingRect(box->rectForRange(v.composing).value_or(box->caretRectFor(composingStart)));
  if (v.isSelectionWithinText() && v.selection.isCollapsed()) {
    connection_->setCaretRect(box->caretRectFor(v.selection.baseOffset, v.selection.affinity));
  }
}

// Binds each editing intent to a method of this state. The small factories fix the unit, while
// direction and extending come from the intent; collapseSelection is the opposite of extend, hence
// the negation.
ActionMap EditableTextState::editingActions() {
  auto mover = [this](TextEditingUnit unit) {
    return [this, unit](const DirectionalCaretMovementIntent& i) {
      moveSelection(unit, i.forward, !i.collapseSelection);
    };
  };
  // The arrow keys' moves: forward is the Right arrow.
  auto arrowMover = [this](TextEditingUnit unit) {
    return [this, unit](const DirectionalCaretMovementIntent& i) {
      moveSelectionHorizontally(unit, i.forward, !i.collapseSelection);
    };
  };
  auto deleter = [this](TextEditingUnit unit) {
    return [this, unit](const DirectionalTextEditingIntent& i) { deleteText(unit, i.forward); };
  };
  return {
      editingAction<DeleteCharacterIntent>(*this, deleter(TextEditingUnit::character)),
      editingAction<DeleteToNextWordBoundaryIntent>(*this, deleter(TextEditingUnit::word)),
      editingAction<DeleteToLineBreakIntent>(*this, deleter(TextEditingUnit::line)),
      editingAction<ExtendSelectionByCharacterIntent>(*this, arrowMover(TextEditingUnit::character)),
      editingAction<ExtendSelectionToNextWordBoundaryIntent>(*this, arrowMover(TextEditingUnit::word)),
      editingAction<ExtendSelectionToLineBreakIntent>(*this, mover(TextEditingUnit::line)),
      editingAction<ExtendSelectionVerticallyToAdjacentLineIntent>(*this,
                                                                   mover(TextEditingUnit::verticalLine)),
      editingAction<ExtendSelectionToDocumentBoundaryIntent>(*this, mover(TextEditingUnit::document)),
      editingAction<SelectAllTextIntent>(*this, [this](const SelectAllTextIntent&) { selectAll(); }),
      editingAction<CopySelectionTextIntent>(*this,
                                             [this](const CopySelectionTextIntent& i) {
                                               // Copy and cut share one intent type; this flag
                                               // tells them apart, and set it means cut.
                                               if (i.collapseSelection)
                                                 cutSelection();
                                               else
                                                 copySelection();
                                             }),
      editingAction<PasteTextIntent>(*this, [this](const PasteTextIntent&) { pasteText(); }),
      editingAction<UndoTextIntent>(*this, [this](const UndoTextIntent&) { undo(); }),
      editingAction<RedoTextIntent>(*this, [this](const RedoTextIntent&) { redo(); }),
      // Space and both Enter keys stop here unconsumed, so the input method types them.
      ui::bindAction<DoNothingAndStopPropagationTextIntent>(std::make_shared<DoNothingAction>(false)),
  };
}

WidgetRef EditableTextState::build(BuildContext& context) {
  const auto& a = widget().args;
  // Starts the geometry reports again if they had lapsed; while one is pending, or with no
  // connection, the call does nothing.
  if (hasFocus_) reportGeometryAfterFrame();
  WidgetRef box = EditableBox(
      boxKey_,
      {
          .value = value(),
          .style = a.style,
          .hintText = a.hintText,
          .hintStyle = a.hintStyle,
          .textAlign = a.textAlign,
          .textDirection = Directionality::of(context),
          .maxLines = a.maxLines,
          .minLines = a.minLines,
          .fillsWidth = a.fillsWidth,
          .obscureText = a.obscureText,
          .hasFocus = hasFocus_,
          .cursorColor = a.cursorColor,
          .selectionColor = a.selectionColor,
      },
      blink_.visibility());
  // More lines than the box shows scroll by the wheel and the touch-pad.
  if (a.maxLines != 1) {
    // The wrapper changes the tree above the box but not the box's key, through which
    // renderEditable still finds it.
    box = Listener({
        .onPointerSignal = [this](const PointerEvent& e) { handleScrollSignal(e); },
        .onPointerPanZoomUpdate = [this](const PointerEvent& e) { handlePanZoomUpdate(e); },
        .child = std::move(box),
    });
  }
  // The actions sit above the focus node, where key bindings look for them.
  return Actions({
      .actions = actions_,
      .child = Focus({
          .focusNode = &focusNode(),
          .autofocus = a.autofocus,
          .onFocusChange = [this](bool focused) { setFocused(focused); },
          .child = std::move(box),
      }),
  });
}

}  // namespace ui
