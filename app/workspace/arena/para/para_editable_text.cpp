/*
 * Ties a paragraph being edited to the platform's input method, the focus system and the box that
 * shows it. New text goes in through para().updateWithTextEditingDelta, and the paragraph's two
 * listeners lead back out: one rebuilds the widget, the other sends the value to the input
 * connection. Selection changes take their own path through handleSelectionChanged, which stores
 * the selection, asks for the keyboard and replaces the handles. Focus decides when the connection
 * opens and closes, and while it is attached the box's geometry is reported frame after frame. The
 * handlers of input, focus and paragraph changes test disposed_ before they act.
 */
#include "workspace/arena/para/para_editable_text.h"

#include <string>

#include "controls/editable_state_notification.h"
#include "ui/widgets/binding.h"
#include "ui/widgets/composited_transform.h"
#include "ui/widgets/focus_scope.h"

namespace folivra {

std::string imeDeltasLogLine(const std::vector<ui::TextEditingDelta>& deltas) {
  // An empty batch needs its own wording because front() on an empty vector is undefined.
  return "[para] =======> IME: " + std::to_string(deltas.size()) + ", " +
         (deltas.empty() ? std::string("(none)") : toStringVerbose(deltas.front()));
}

std::unique_ptr<ui::RenderObject> Editable::createRenderObject(ui::BuildContext& context) const {
  auto box = std::make_unique<ParaRenderEditable>(*args.para);
  // The first build runs the same setters as a rebuild, so a new value needs adding in
  // updateRenderObject alone.
  updateRenderObject(context, *box);
  return box;
}

void Editable::updateRenderObject(ui::BuildContext&, ui::RenderObject& renderObject) const {
  // The unchecked cast relies on createRenderObject making a ParaRenderEditable and nothing else.
  auto& box = static_cast<ParaRenderEditable&>(renderObject);
  box.setStartHandleLayerLink(args.startHandleLayerLink);
  box.setEndHandleLayerLink(args.endHandleLayerLink);
  box.setCursorColor(args.cursorColor);
  box.setShowCursor(args.showCursor);
  box.setHasFocus(args.hasFocus);
  box.setSelectionColor(args.selectionColor);
  box.setSelection(args.selection);
  box.setOnSelectionChanged(args.onSelectionChanged);
  box.setOnCaretChanged(args.onCaretChanged);
  box.setOnValueChanged(args.onValueChanged);
  box.setCursorRadius(args.cursorRadius);
  box.setCursorOffset(args.cursorOffset);
  box.setDevicePixelRatio(args.devicePixelRatio);
  box.setPromptRectColor(args.promptRectColor);
  box.setPromptRectRange(args.promptRectRange);
}

std::unique_ptr<ui::StateBase> ParaEditableText::createState() const {
  return std::make_unique<ParaEditableTextState>();
}

ui::TextInputConfiguration ParaEditableTextState::inputConfiguration() {
  return {
      .inputType = ui::TextInputType::multiline,
      .inputAction = ui::TextInputAction::newline,
      .enableDeltaModel = true,
  };
}

void ParaEditableTextState::initState() { installParaListeners(para()); }

void ParaEditableTextState::installParaListeners(Para& para) {
  // The two listeners are kept apart: the first rebuilds and adjusts the blink, the second sends
  // the value to the input method. The id returned here is needed to remove the first one again.
  paraListener_ = para.addListener([this] { onParaChanged(); });
  para.setImeListener([this] { onImeEditingStateChanged(); });
}

void ParaEditableTextState::removeParaListeners(Para& para) {
  para.removeListener(paraListener_);
  // An empty function takes the place of the lambda, which holds a bare this and must not be
  // called once the state is gone.
  para.setImeListener({});
}

void ParaEditableTextState::didUpdateWidget(const ParaEditableText& oldWidget) {
  if (oldWidget.args.para != widget().args.para) {
    // The old paragraph has to be released first: installing on the new one overwrites
    // paraListener_, the id the removal needs.
    removeParaListeners(*oldWidget.args.para);
    installParaListeners(para());
    // The input method and the handles still hold the old paragraph's value, so both get the new
    // one at once.
    onImeEditingStateChanged();
    updateSelectionOverlay(textEditingValue());
  }
  // Outside the test above, since the flag can change while the paragraph stays the same.
  if (selectionOverlay_) selectionOverlay_->setHandlesVisible(widget().args.showSelectionHandles);
}

void ParaEditableTextState::dispose() {
  // Set before anything is torn down, so that a callback set off by the steps below returns at its
  // disposed_ test.
  disposed_ = true;
  dropSelectionOverlay();
  removeParaListeners(para());
  blink_.stop();
  closeInputConnectionIfNeeded();
}

ParaRenderEditable* ParaEditableTextState::renderEditable() const {
  // The result is null while the state is not mounted, while the key has no context, or when the
  // object found is of another type. Callers have to test it.
  ui::BuildContext* context = mounted() ? editableKey_.currentContext() : nullptr;
  return context ? dynamic_cast<ParaRenderEditable*>(context->findRenderObject()) : nullptr;
}

void ParaEditableTextState::requestKeyboard() {
  // Without focus the connection is not opened here: the focus request leads to
  // handleFocusChanged, which opens it.
  if (hasFocus())
    openInputConnection();
  else
    para().focusNode().requestFocus();
}

// --- Values into the paragraph ---

void ParaEditableTextState::userUpdateTextEditingValue(const ui::TextEditingValue& value,
                                                       std::optional<ui::SelectionChangedCause>) {
  if (disposed_) return;
  updateSelectionOverlay(value);
  setTextEditingValue(value, TextEditingDeltaSource::action);
}

void ParaEditableTextState::setTextEditingValue(const ui::TextEditingValue& value, TextEditingDeltaSource source) {
  // The paragraph takes changes rather than whole values, so the new value is compared with the
  // one it holds at this moment. The delta must therefore be computed before anything else alters
  // the paragraph.
  para().updateWithTextEditingDelta(computeTextEditingDelta(para().value(), value), source);
}

void ParaEditableTextState::updateEditingValueWithDeltas(const std::vector<ui::TextEditingDelta>& deltas) {
  if (disposed_) return;
  logDebug(imeDeltasLogLine(deltas));
  // The order matters: a later delta's offsets refer to the text the earlier ones left behind.
  for (const ui::TextEditingDelta& delta : deltas) para().updateWithTextEditingDelta(delta, TextEditingDeltaSource::ime);
  if (hasInputConnection()) restartBlink();
}

void ParaEditableTextState::updateEditingValue(const ui::TextEditingValue& value) {
  if (disposed_) return;
  const ui::TextEditingValue& current = para().value();
  // The prompt range is a pair of offsets into the old text, so it is dropped as soon as the text
  // differs.
  if (value.text != current.text) {
    updateSelectionOverlay(value);
    promptRectRange_ = ui::TextRange::empty();
  }
  // With text and composing range unchanged, at most the selection moved, for instance the caret
  // of "abc" from 3 to 1. That goes the way of a user's selection, with its bounds check,
  // notification and new handles, instead of through a delta.
  if (value.text == current.text && value.composing == current.composing)
    handleSelectionChanged(value.selection, ui::SelectionChangedCause::keyboard);
  else
    setTextEditingValue(value, TextEditingDeltaSource::ime);
  if (hasInputConnection()) restartBlink();
}

void ParaEditableTextState::handleSelectionChanged(ui::TextSelection selection,
                                                   std::optional<ui::SelectionChangedCause> cause) {
  // A selection outside the text is dropped without a callback, so onSelectionChanged hears of
  // accepted selections alone.
  if (disposed_ || !para().isSelectionWithinTextBounds(selection)) return;
  // Stored first because replaceSelectionOverlay below reads the paragraph's value for the new
  // handles.
  para().setSelection(selection);
  UIEditableStateNotification().dispatch(context());
  requestKeyboard();
  replaceSelectionOverlay();
  if (widget().args.onSelectionChanged) widget().args.onSelectionChanged(selection, cause);
}

// --- Selection handles and toolbar ---

void ParaEditableTextState::replaceSelectionOverlay() {
  // The old overlay is disposed of before its successor exists, so two sets of handles never share
  // the layer links.
  dropSelectionOverlay();
  selectionOverlay_ = std::make_unique<ParaTextSelectionOverlay>(ParaTextSelectionOverlay::Args{
      .context = &context(),
      .delegate = this,
      .toolbarLayerLink = toolbarLayerLink_,
      .startHandleLayerLink = startHandleLayerLink_,
      .endHandleLayerLink = endHandleLayerLink_,
      .onSelectionHandleTapped = [this] {
        // The callback is looked up at the moment of the tap, so a rebuilt widget's newer one is
        // used.
        if (widget().args.onSelectionHandleTapped) widget().args.onSelectionHandleTapped();
      },
      .value = textEditingValue(),
  });
  // Visibility is settled before the handles are shown, so handles that are switched off do not
  // appear first.
  selectionOverlay_->setHandlesVisible(widget().args.showSelectionHandles);
  selectionOverlay_->showHandles();
}

void ParaEditableTextState::updateSelectionOverlay(const ui::TextEditingValue& value) {
  if (selectionOverlay_) selectionOverlay_->update(value);
}

void ParaEditableTextState::dropSelectionOverlay() {
  if (selectionOverlay_) selectionOverlay_->dispose();
  selectionOverlay_.reset();
}

void ParaEditableTextState::showToolbar() {
  if (selectionOverlay_) selectionOverlay_->showToolbar();
}

void ParaEditableTextState::hideToolbar() {
  if (selectionOverlay_) selectionOverlay_->hideToolbar();
}

void ParaEditableTextState::toggleToolbar() {
  if (!selectionOverlay_) return;
  if (selectionOverlay_->toolbarIsVisible())
    selectionOverlay_->hideToolbar();
  else
    selectionOverlay_->showToolbar();
}

// --- Values out to the input method ---

void ParaEditableTextState::onImeEditingStateChanged() {
  if (disposed_) return;
  const ui::TextEditingValue& value = para().value();
  logDebug("[para] _onIMEEditingStateChanged() text: " + std::to_string(value.text.size()) +
           ", selection: " + std::to_string(value.selection.baseOffset));
  // Without a connection the value is not queued: openInputConnection sends the current one when
  // it attaches.
  if (hasInputConnection()) connection_->setEditingState(value);
}

void ParaEditableTextState::onParaChanged() {
  if (disposed_) return;
  // A change can turn a caret into a range or back, so the blink is brought into line before the
  // rebuild.
  startOrStopCursorTimerIfNeeded();
  setState();
}

// --- Focus and the connection ---

void ParaEditableTextState::handleFocusChanged(bool focused) {
  // A repeated report of the same focus is ignored; otherwise a second loss would clear the
  // composing range and rebuild again.
  if (disposed_ || focused == wasFocused_) return;
  wasFocused_ = focused;
  openOrCloseInputConnectionIfNeeded();
  startOrStopCursorTimerIfNeeded();
  if (focused) {
    // A paragraph that has no valid selection yet gets its caret at the end of the text: with five
    // code units, at offset 5.
    if (!para().selection().isValid())
      handleSelectionChanged(ui::TextSelection::collapsed(int(para().value().text.size())), std::nullopt);
  } else {
    para().clearComposing();
    promptRectRange_ = ui::TextRange::empty();
    dropSelectionOverlay();
  }
  setState();
}

void ParaEditableTextState::openOrCloseInputConnectionIfNeeded() {
  // Reads the focus node itself, not the reported flag, so the connection follows the focus as it
  // is now.
  if (hasFocus()) {
    openInputConnection();
  } else {
    closeInputConnectionIfNeeded();
    para().clearComposing();
  }
}

void ParaEditableTextState::openInputConnection() {
  // An attached connection is reused and merely shown again. A new one knows nothing of the text,
  // so it gets the paragraph's value before it is shown.
  if (!hasInputConnection()) {
    connection_ = ui::TextInput::attach(*this, inputConfiguration());
    connection_->setEditingState(para().value());
  }
  connection_->show();
  reportGeometryAfterFrame();
  // The geometry report waits for the end of a frame, so a frame is requested even if nothing
  // needs rebuilding.
  if (auto* binding = ui::WidgetsBinding::instance()) binding->scheduleFrame();
}

void ParaEditableTextState::closeInputConnectionIfNeeded() {
  if (hasInputConnection()) connection_->close();
  // Dropped even when it was no longer attached, so that no dead connection stays behind.
  connection_.reset();
}

void ParaEditableTextState::reportGeometryAfterFrame() {
  auto* binding = ui::WidgetsBinding::instance();
  // build() and openInputConnection() both come here; the flag keeps one callback waiting at a
  // time. The chain ends by itself once the connection is no longer attached.
  if (geometryReportPending_ || !binding || !hasInputConnection()) return;
  geometryReportPending_ = true;
  // Again after every frame while attached: the block moves with the
  // document without being rebuilt.
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  binding->addPostFrameCallback([this, weak](ui::Duration) {
    // The weak pointer must be tested first: if the state is destroyed, this dangles and disposed_
    // may not be read.
    if (weak.expired() || disposed_) return;
    // Cleared before the next request, which would otherwise return at once and end the reports
    // after one frame.
    geometryReportPending_ = false;
    reportGeometry();
    reportGeometryAfterFrame();
  });
}

void ParaEditableTextState::reportGeometry() {
  ParaRenderEditable* box = renderEditable();
  // Before its first layout the box has no size to report; the next frame tries again.
  if (!box || !box->hasSize() || !hasInputConnection()) return;
  const ui::TextEditingValue& value = para().value();
  connection_->setEditableSizeAndTransform(box->size(), box->getTransformTo(nullptr));
  std::optional<ui::Rect> composing = box->getRectForComposingRange(value.composing);
  // If the box has no rectangle for the composing range, the caret's place at its start is sent
  // instead, or that at offset 0 when nothing is being composed.
  int composingStart = value.composing.isValid() ? value.composing.start : 0;
  connection_->setComposingRect(composing.value_or(box->getLocalRectForCaret({composingStart})));
  ui::TextSelection selection = box->selection();
  if (selection.isValid() && selection.isCollapsed())
    connection_->setCaretRect(box->getLocalRectForCaret({selection.baseOffset, selection.affinity}));
}

void ParaEditableTextState::performAction(ui::TextInputAction action) {
  if (disposed_) return;
  using A = ui::TextInputAction;
  switch (action) {
    case A::newline:
      return;  // the line break arrives as text
    case A::done:
    case A::go:
    case A::search:
    case A::send:
    case A::next:
    case A::previous:
      return finalizeEditing(action, true);
    default:
      // Other actions end the composing but leave the focus where it is.
      return finalizeEditing(action, false);
  }
}

void ParaEditableTextState::finalizeEditing(ui::TextInputAction action, bool unfocus) {
  para().clearComposing();
  if (!unfocus) return;
  if (action == ui::TextInputAction::next)
    para().focusNode().nextFocus();
  else if (action == ui::TextInputAction::previous)
    para().focusNode().previousFocus();
  else
    para().focusNode().unfocus();
}

void ParaEditableTextState::connectionClosed() {
  // The input method detaches before it tells: the connection held is the
  // one it closed.
  if (disposed_ || !connection_) return;
  // Let go before the focus is given up: the focus change runs closeInputConnectionIfNeeded, which
  // then finds nothing to close a second time.
  connection_.reset();
  finalizeEditing(ui::TextInputAction::done, true);
}

void ParaEditableTextState::showAutocorrectionPromptRect(int start, int end) {
  if (disposed_) return;
  // Kept as text offsets and handed to the box by the next build; different text from
  // updateEditingValue or a loss of focus clears it.
  promptRectRange_ = {start, end};
  setState();
}

double ParaEditableTextState::devicePixelRatio() {
  auto* binding = ui::WidgetsBinding::instance();
  return binding ? binding->renderView().configuration().devicePixelRatio : 1;
}

// --- Caret blink ---

void ParaEditableTextState::startOrStopCursorTimerIfNeeded() {
  // A range has no blinking caret, and neither has a paragraph without focus or valid selection. A
  // blink already running is left alone, so that ordinary changes do not reset its rhythm.
  bool wanted = hasFocus() && para().selection().isValid() && para().selection().isCollapsed();
  if (wanted && !blink_.isBlinking())
    blink_.start();
  else if (!wanted && blink_.isBlinking())
    blink_.stop();
}

void ParaEditableTextState::restartBlink() {
  // Only a blink that should run starts over; a range keeps the caret off.
  if (blink_.isBlinking()) blink_.start();
  // The input just applied may have changed the selection, so the blink may now have to begin or
  // to stop.
  startOrStopCursorTimerIfNeeded();
}

// --- Clipboard and accessibility ---

bool ParaEditableTextState::canCopy() const { return hasFocus() && !para().selection().isCollapsed(); }

void ParaEditableTextState::semanticsCopy() {
  if (ParaRenderEditable* box = renderEditable(); box && canCopy()) box->core().copy();
}

void ParaEditableTextState::semanticsCut() {
  if (ParaRenderEditable* box = renderEditable(); box && canCopy()) box->core().cut();
}

void ParaEditableTextState::semanticsPaste() {
  // Pasting waits for the clipboard and finishes later; nobody here needs its result.
  if (ParaRenderEditable* box = renderEditable(); box && canPaste()) ui::unawaited(box->core().paste());
}

void ParaEditableTextState::selectAll() {
  // Unlike copy, cut and paste, this does not require the focus.
  if (ParaRenderEditable* box = renderEditable()) box->selectAll(ui::SelectionChangedCause::toolbar);
}

void ParaEditableTextState::dismiss() {
  if (widget().args.onDismiss) widget().args.onDismiss();
}

void ParaEditableTextState::showContextMenu(ui::Offset position) {
  if (widget().args.onShowContextMenu) widget().args.onShowContextMenu(position);
}

ui::WidgetRef ParaEditableTextState::build(ui::BuildContext&) {
  const ParaEditableText::Args& a = widget().args;
  // A rebuild with focus restarts the reports if they had stopped; if one is already pending, the
  // call does nothing.
  if (hasFocus()) reportGeometryAfterFrame();
  // The caret's visibility goes in as a listenable, not as a plain bool, so the box can follow the
  // blink between builds. The box's own edits come back through the two callbacks, selections to
  // handleSelectionChanged and values to userUpdateTextEditingValue.
  ui::WidgetRef editable = Editable({
      .key = editableKey_,
      .para = a.para,
      .startHandleLayerLink = startHandleLayerLink_,
      .endHandleLayerLink = endHandleLayerLink_,
      .cursorColor = a.cursorColor,
      .showCursor = blink_.visibility(),
      .hasFocus = hasFocus(),
      .selectionColor = a.selectionColor,
      .selection = para().selection(),
      .onSelectionChanged = [this](ui::TextSelection s, ParaRenderEditable&,
                                   std::optional<ui::SelectionChangedCause> cause) { handleSelectionChanged(s, cause); },
      .onCaretChanged = [this](const ui::Rect& rect) { handleCaretChanged(rect); },
      .onValueChanged = [this](const ui::TextEditingValue& v,
                               ui::SelectionChangedCause cause) { userUpdateTextEditingValue(v, cause); },
      .cursorRadius = a.cursorRadius,
      .cursorOffset = a.cursorOffset,
      .devicePixelRatio = devicePixelRatio(),
      .promptRectRange = promptRectRange_,
      .promptRectColor = a.promptRectColor,
  });
  // The paragraph takes the keyboard as soon as the view shows it.
  return ui::Focus({
      .focusNode = &para().focusNode(),
      .autofocus = true,
      .onFocusChange = [this](bool focused) { handleFocusChanged(focused); },
      .debugLabel = "paragraph",
      .child = ui::CompositedTransformTarget({.link = toolbarLayerLink_, .child = std::move(editable)}),
  });
}

}  // namespace folivra
