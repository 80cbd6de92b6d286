/*
 * Turns pointer events over an edited paragraph into selection calls, in two stages. The detector
 * state runs three recognisers and sorts their events into single taps, double taps, long presses
 * and throttled drags; one double-tap flag mutes the single tap up and the long-press callbacks.
 * The builder receives the results and acts on the render object and the editable text state,
 * which it looks up again for each gesture. A tap down should reach the builder before the rest of
 * its gesture, because it hands the box the position and decides whether the toolbar may show.
 */
#include "workspace/arena/para/para_selection_gestures.h"

#include "ui/gestures/drag.h"
#include "ui/widgets/gesture_detector.h"
#include "workspace/arena/para/para_editable_text.h"
#include "workspace/arena/para/para_editing_view.h"
#include "workspace/arena/para/para_render_editable.h"

namespace folivra {

using Cause = ui::SelectionChangedCause;

std::unique_ptr<ui::StateBase> TextSelectionGestureDetector::createState() const {
  return std::make_unique<TextSelectionGestureDetectorState>();
}

// The plain callback runs first, even for the second press of a double tap, so the builder has
// refreshed its toolbar flag before onDoubleTapDown reads it.
void TextSelectionGestureDetectorState::handleTapDown(const ui::TapDownDetails& details) {
  if (widget().args.onTapDown) widget().args.onTapDown(details);
  // The second press counts while the timer from the last tap up still runs and if it lands within
  // the slop of where that tap was released. Clearing both here makes a third quick press a new
  // first tap instead of another double tap.
  if (doubleTapTimer_.isActive() && lastTapOffset_ &&
      (details.globalPosition - *lastTapOffset_).distance() <= ui::kDoubleTapSlop) {
    doubleTapTimer_.cancel();
    lastTapOffset_.reset();
    isDoubleTap_ = true;
    if (widget().args.onDoubleTapDown) widget().args.onDoubleTapDown(details);
  }
}

void TextSelectionGestureDetectorState::handleTapUp(const ui::TapUpDetails& details) {
  // The release of a double tap is neither reported nor timed. Any other release becomes the
  // reference for the next press, replacing an earlier one that was too far away to pair with.
  if (!isDoubleTap_) {
    if (widget().args.onSingleTapUp) widget().args.onSingleTapUp(details);
    lastTapOffset_ = details.globalPosition;
    doubleTapTimer_ = ui::Timer(ui::kDoubleTapTimeout, [this] { lastTapOffset_.reset(); });
  }
  isDoubleTap_ = false;
}

void TextSelectionGestureDetectorState::handleTapCancel() {
  if (widget().args.onSingleTapCancel) widget().args.onSingleTapCancel();
}

void TextSelectionGestureDetectorState::handleLongPressStart(const ui::LongPressStartDetails& details) {
  if (!isDoubleTap_ && widget().args.onSingleLongTapStart) widget().args.onSingleLongTapStart(details);
}

void TextSelectionGestureDetectorState::handleLongPressMoveUpdate(const ui::LongPressMoveUpdateDetails& details) {
  if (!isDoubleTap_ && widget().args.onSingleLongTapMoveUpdate) widget().args.onSingleLongTapMoveUpdate(details);
}

void TextSelectionGestureDetectorState::handleLongPressEnd(const ui::LongPressEndDetails& details) {
  if (!isDoubleTap_ && widget().args.onSingleLongTapEnd) widget().args.onSingleLongTapEnd(details);
  // Cleared here as in handleTapUp, so a second tap held into a long press does not mute the
  // gestures after it.
  isDoubleTap_ = false;
}

void TextSelectionGestureDetectorState::handleDragStart(const ui::DragStartDetails& details) {
  lastDragStartDetails_ = details;
  if (widget().args.onDragSelectionStart) widget().args.onDragSelectionStart(details);
}

// Each update overwrites the one before, and a running timer is left alone, so steady movement
// cannot postpone the report. Updates at 0, 20 and 40 ms give one call at about 50 ms with the
// details from 40 ms.
void TextSelectionGestureDetectorState::handleDragUpdate(const ui::DragUpdateDetails& details) {
  lastDragUpdateDetails_ = details;
  if (!dragUpdateThrottleTimer_.isActive())
    dragUpdateThrottleTimer_ = ui::Timer(TextSelectionGestureDetector::kDragThrottle, [this] { reportDragUpdate(); });
}

// Runs from the throttle timer, or early from handleDragEnd. The cancel covers the early case,
// where the timer would still fire later; dropping the update afterwards keeps one position from
// being reported twice.
void TextSelectionGestureDetectorState::reportDragUpdate() {
  dragUpdateThrottleTimer_.cancel();
  if (lastDragStartDetails_ && lastDragUpdateDetails_ && widget().args.onDragSelectionUpdate)
    widget().args.onDragSelectionUpdate(*lastDragStartDetails_, *lastDragUpdateDetails_);
  lastDragUpdateDetails_.reset();
}

// The flush has to come before the resets, since reportDragUpdate needs both the start and the
// pending update. An inactive timer means nothing is waiting.
void TextSelectionGestureDetectorState::handleDragEnd() {
  if (dragUpdateThrottleTimer_.isActive()) reportDragUpdate();
  lastDragStartDetails_.reset();
  lastDragUpdateDetails_.reset();
}

// Both timer callbacks capture this, so neither may be pending once the state is gone.
void TextSelectionGestureDetectorState::dispose() {
  doubleTapTimer_.cancel();
  dragUpdateThrottleTimer_.cancel();
}

ui::WidgetRef TextSelectionGestureDetectorState::build(ui::BuildContext&) {
  return ui::RawGestureDetector({
      .gestures =
          {
              ui::gestureFactory<ui::TransparentTapGestureRecognizer>([this](ui::TransparentTapGestureRecognizer& r) {
                r.onTapDown = [this](const ui::TapDownDetails& d) { handleTapDown(d); };
                r.onTapUp = [this](const ui::TapUpDetails& d) { handleTapUp(d); };
                r.onTapCancel = [this] { handleTapCancel(); };
              }),
              // Touch only: a mouse held down is the start of a drag.
              ui::gestureFactory<ui::LongPressGestureRecognizer>([this](ui::LongPressGestureRecognizer& r) {
                r.supportedDevices = {ui::PointerDeviceKind::touch};
                r.onLongPressStart = [this](const ui::LongPressStartDetails& d) { handleLongPressStart(d); };
                r.onLongPressMoveUpdate = [this](const ui::LongPressMoveUpdateDetails& d) {
                  handleLongPressMoveUpdate(d);
                };
                r.onLongPressEnd = [this](const ui::LongPressEndDetails& d) { handleLongPressEnd(d); };
              }),
              // Mouse only: a touch drag scrolls the document.
              ui::gestureFactory<ui::HorizontalDragGestureRecognizer>([this](ui::HorizontalDragGestureRecognizer& r) {
                r.supportedDevices = {ui::PointerDeviceKind::mouse};
                // The reported start is the press itself, which onDragSelectionUpdate reuses as
                // the fixed end of the selection throughout the drag.
                r.dragStartBehavior = ui::DragStartBehavior::down;
                r.onStart = [this](const ui::DragStartDetails& d) { handleDragStart(d); };
                r.onUpdate = [this](const ui::DragUpdateDetails& d) { handleDragUpdate(d); };
                r.onEnd = [this](const ui::DragEndDetails&) { handleDragEnd(); };
                r.onCancel = [this] { handleDragEnd(); };
              }),
          },
      .behavior = ui::HitTestBehavior::translucent,
      .child = widget().args.child,
  });
}

// --- The builder ---

ParaEditableTextState* ParaTextSelectionGestureDetectorBuilder::editableText() const {
  // Looked up through the key on each call and not cached, so a replaced state is picked up. The
  // result can be null, which the callers test for.
  return delegate_.editableTextKey().currentState<ParaEditableTextState>();
}

ParaRenderEditable* ParaTextSelectionGestureDetectorBuilder::renderEditable() const {
  ParaEditableTextState* state = editableText();
  return state ? state->renderEditable() : nullptr;
}

void ParaTextSelectionGestureDetectorBuilder::onTapDown(const ui::TapDownDetails& details) {
  // The box gets the position even with selection disabled. onSingleTapUp and onDoubleTapDown
  // later pass it only a cause, so this is where it is told where the tap landed.
  if (ParaRenderEditable* box = renderEditable()) box->handleTapDown(details.globalPosition);
  // A mouse, or any other kind of pointer, clears the flag.
  shouldShowSelectionToolbar_ =
      details.kind == ui::PointerDeviceKind::touch || details.kind == ui::PointerDeviceKind::stylus;
}

void ParaTextSelectionGestureDetectorBuilder::onSingleTapUp(const ui::TapUpDetails&) {
  if (!delegate_.selectionEnabled()) return;
  if (ParaEditableTextState* state = editableText()) state->hideToolbar();
  if (ParaRenderEditable* box = renderEditable()) box->selectPosition(Cause::tap);
}

void ParaTextSelectionGestureDetectorBuilder::onSingleLongTapStart(const ui::LongPressStartDetails& details) {
  if (!delegate_.selectionEnabled()) return;
  longPressOrigin_ = details.globalPosition;
  if (ParaRenderEditable* box = renderEditable())
    box->selectWordsInRange(details.globalPosition, std::nullopt, Cause::longPress);
}

void ParaTextSelectionGestureDetectorBuilder::onSingleLongTapMoveUpdate(
    const ui::LongPressMoveUpdateDetails& details) {
  if (!delegate_.selectionEnabled()) return;
  // The range is given anew from the origin each time, so moving back towards it passes a shorter
  // range.
  if (ParaRenderEditable* box = renderEditable())
    box->selectWordsInRange(longPressOrigin_, details.globalPosition, Cause::longPress);
}

void ParaTextSelectionGestureDetectorBuilder::onSingleLongTapEnd(const ui::LongPressEndDetails&) {
  if (!shouldShowSelectionToolbar_) return;
  if (ParaEditableTextState* state = editableText()) state->showToolbar();
}

void ParaTextSelectionGestureDetectorBuilder::onDoubleTapDown(const ui::TapDownDetails&) {
  if (!delegate_.selectionEnabled()) return;
  // The word is selected before the toolbar shows: an accepted selection change replaces the
  // overlay, and a toolbar opened earlier would go with the old one.
  if (ParaRenderEditable* box = renderEditable()) box->selectWord(Cause::tap);
  if (!shouldShowSelectionToolbar_) return;
  if (ParaEditableTextState* state = editableText()) state->showToolbar();
}

void ParaTextSelectionGestureDetectorBuilder::onDragSelectionStart(const ui::DragStartDetails& details) {
  // A drag that wins before the press timeout comes without a tap down: its
  // own pointer decides, or a mouse drag would bring the touch handles.
  shouldShowSelectionToolbar_ =
      details.kind == ui::PointerDeviceKind::touch || details.kind == ui::PointerDeviceKind::stylus;
  if (!delegate_.selectionEnabled()) return;
  if (ParaRenderEditable* box = renderEditable())
    box->selectPositionAt(details.globalPosition, std::nullopt, Cause::drag);
}

void ParaTextSelectionGestureDetectorBuilder::onDragSelectionUpdate(const ui::DragStartDetails& start,
                                                                    const ui::DragUpdateDetails& update) {
  if (!delegate_.selectionEnabled()) return;
  if (ParaRenderEditable* box = renderEditable())
    box->selectPositionAt(start.globalPosition, update.globalPosition, Cause::drag);
}

// The lambdas call virtual methods, so a subclass override takes effect without any change to the
// detector. They hold a bare this, so the builder must outlive the widgets built here.
ui::WidgetRef ParaTextSelectionGestureDetectorBuilder::buildGestureDetector(ui::WidgetRef child, ui::Key key) {
  return TextSelectionGestureDetector({
      .key = std::move(key),
      .onTapDown = [this](const ui::TapDownDetails& d) { onTapDown(d); },
      .onSingleTapUp = [this](const ui::TapUpDetails& d) { onSingleTapUp(d); },
      .onSingleTapCancel = [this] { onSingleTapCancel(); },
      .onSingleLongTapStart = [this](const ui::LongPressStartDetails& d) { onSingleLongTapStart(d); },
      .onSingleLongTapMoveUpdate = [this](const ui::LongPressMoveUpdateDetails& d) { onSingleLongTapMoveUpdate(d); },
      .onSingleLongTapEnd = [this](const ui::LongPressEndDetails& d) { onSingleLongTapEnd(d); },
      .onDoubleTapDown = [this](const ui::TapDownDetails& d) { onDoubleTapDown(d); },
      .onDragSelectionStart = [this](const ui::DragStartDetails& d) { onDragSelectionStart(d); },
      .onDragSelectionUpdate = [this](const ui::DragStartDetails& s,
                                      const ui::DragUpdateDetails& u) { onDragSelectionUpdate(s, u); },
      .child = std::move(child),
  });
}

// The view state serves twice: the base sees it as its delegate, and state_ keeps the full type
// for requestKeyboard(). Both are references, so it must outlive the builder.
TextFieldSelectionGestureDetectorBuilder::TextFieldSelectionGestureDetectorBuilder(ParaEditingViewState& state)
    : ParaTextSelectionGestureDetectorBuilder(state), state_(state) {}

void TextFieldSelectionGestureDetectorBuilder::onSingleTapUp(const ui::TapUpDetails& details) {
  // The base returns early when selection is disabled; the keyboard is requested all the same.
  ParaTextSelectionGestureDetectorBuilder::onSingleTapUp(details);
  state_.requestKeyboard();
}

}  // namespace folivra
