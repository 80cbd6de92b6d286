/*
 * Translates Qt's window events into the toolkit's pointer and key events and hands them to the
 * binding, the text input or the window focus handler. dispatchQtInput() picks the route by event
 * type and returns true when the event was taken. QtInputState carries what one event must
 * remember for the next: the last position, the contact number, the pressed buttons and the
 * running pinch scale. Events must therefore arrive in order and with the same state object.
 */
#include "ui/embedding/qt_input.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QWheelEvent>

#include "ui/embedding/qt_keys.h"
#include "ui/services/hardware_keyboard.h"
#include "ui/services/qt_input_method.h"
#include "ui/widgets/binding.h"

namespace ui {

namespace {

// One wheel notch (an angle of 15 degrees, reported as 120) scrolls this
// many logical pixels, as three lines of text would.
constexpr double kPixelsPerWheelNotch = 48;

int buttonsOf(Qt::MouseButtons buttons) {
  int mask = 0;
  if (buttons & Qt::LeftButton) mask |= kPrimaryButton;
  if (buttons & Qt::RightButton) mask |= kSecondaryButton;
  if (buttons & Qt::MiddleButton) mask |= kMiddleButton;
  if (buttons & Qt::BackButton) mask |= kBackMouseButton;
  if (buttons & Qt::ForwardButton) mask |= kForwardMouseButton;
  return mask;
}

PointerDeviceKind kindOf(const QPointerEvent& event) {
  switch (event.deviceType()) {
    case QInputDevice::DeviceType::TouchScreen: return PointerDeviceKind::touch;
    case QInputDevice::DeviceType::Stylus:
    case QInputDevice::DeviceType::Airbrush: return PointerDeviceKind::stylus;
    case QInputDevice::DeviceType::TouchPad: return PointerDeviceKind::trackpad;
    default: return PointerDeviceKind::mouse;
  }
}

// Also moves state.lastPosition, so call it once per event: from (10, 10) to (14, 10) gives a
// delta of (4, 0), and a second call would give zero. It copies state.pointer, so a new contact
// must be numbered before the call.
PointerEvent pointerFrom(const QSinglePointEvent& event, PointerEventType type, QtInputState& state, Duration now) {
  PointerEvent e;
  e.type = type;
  e.timeStamp = now;
  e.pointer = state.pointer;
  e.kind = kindOf(event);
  e.buttons = buttonsOf(event.buttons());
  e.position = {event.position().x(), event.position().y()};
  e.delta = e.position - state.lastPosition;
  state.lastPosition = e.position;
  return e;
}

// Qt's buttons() is the state after the event. Pressing right while left is held leaves left once
// right is masked out, so it is a move; pressing left alone leaves nothing and is a down. A
// release is an up only when no button remains.
PointerEventType mouseEventType(const QMouseEvent& event) {
  const bool anyDown = event.buttons() != Qt::NoButton;
  switch (event.type()) {
    // A second button pressed or released while another is held changes
    // the buttons of a contact that is already down.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return (event.buttons() & ~event.button()) ? PointerEventType::move : PointerEventType::down;
    case QEvent::MouseButtonRelease: return anyDown ? PointerEventType::move : PointerEventType::up;
    default: return anyDown ? PointerEventType::move : PointerEventType::hover;
  }
}

void dispatchMouse(const QMouseEvent& mouse, QtInputState& state, WidgetsBinding& binding, Duration now) {
  const int button = buttonsOf(mouse.button());
  // A double click is reported again after the press that made it: that
  // press was passed on, and the report is no third press. Where no press
  // came before it, the report stands for the second press.
  if (mouse.type() == QEvent::MouseButtonDblClick && (state.pressed & button)) return;
  if (mouse.type() == QEvent::MouseButtonRelease) {
    // Cleared here so that press, release, double click passes the double click on as a down,
    // while press, release, press, double click finds the bit set and drops it.
    state.pressed &= ~button;
  } else if (mouse.type() == QEvent::MouseButtonPress || mouse.type() == QEvent::MouseButtonDblClick) {
    state.pressed |= button;
  }
  PointerEventType type = mouseEventType(mouse);
  // Only a down starts a new number, so the moves and the up that follow share it.
  if (type == PointerEventType::down) ++state.pointer;
  binding.gestureBinding().handlePointerEvent(pointerFrom(mouse, type, state, now));
}

// Signs are flipped, because Qt counts a turn away from the user as positive: one notch towards
// the user is -120 and scrolls by 48, half a notch by 24. Pixel deltas, when present, win over
// angles. With shift, (0, 48) becomes (48, 0), but a wheel already moving sideways is left alone.
void dispatchWheel(const QWheelEvent& wheel, QtInputState& state, WidgetsBinding& binding, Duration now) {
  PointerEvent e = pointerFrom(wheel, PointerEventType::scroll, state, now);
  if (!wheel.pixelDelta().isNull()) {
    e.kind = PointerDeviceKind::trackpad;
    e.scrollDelta = {-double(wheel.pixelDelta().x()), -double(wheel.pixelDelta().y())};
  } else {
    e.scrollDelta = {-wheel.angleDelta().x() / 120.0 * kPixelsPerWheelNotch,
                     -wheel.angleDelta().y() / 120.0 * kPixelsPerWheelNotch};
  }
  // Shift turns a plain wheel sideways, as on every desktop.
  if ((wheel.modifiers() & Qt::ShiftModifier) && e.scrollDelta.dx == 0) e.scrollDelta = {e.scrollDelta.dy, 0};
  binding.gestureBinding().handlePointerEvent(e);
}

bool dispatchPinch(const QNativeGestureEvent& gesture, QtInputState& state, WidgetsBinding& binding, Duration now) {
  PointerEvent e = pointerFrom(gesture, PointerEventType::panZoomUpdate, state, now);
  e.kind = PointerDeviceKind::trackpad;
  switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture:
      state.pinchScale = 1;
      e.type = PointerEventType::panZoomStart;
      break;
    // Each value is a relative change, so the steps multiply: 0.1 twice gives 1.1 and then 1.21.
    case Qt::ZoomNativeGesture: state.pinchScale *= 1 + gesture.value(); break;
    case Qt::EndNativeGesture: e.type = PointerEventType::panZoomEnd; break;
    default: return false;
  }
  e.scale = state.pinchScale;
  binding.gestureBinding().handlePointerEvent(e);
  return true;
}

// Returns false for a key without a logical key, leaving it to the caller. The control character
// check compares an unsigned byte, since a UTF-8 lead byte such as 0xC3 can be negative as a plain
// char and would fall below 0x20. The 0x03 of Ctrl+C is dropped, an "a" is kept.
bool dispatchKey(const QKeyEvent& key, WidgetsBinding& binding, Duration now) {
  const Qt::KeyboardModifiers m = key.modifiers();
  auto logical = logicalKeyFromQt({.key = key.key(),
                                   .nativeScanCode = key.nativeScanCode(),
                                   .nativeVirtualKey = key.nativeVirtualKey(),
                                   .keypad = bool(m & Qt::KeypadModifier)});
  if (!logical) return false;
  KeyEvent e{
      .type = key.type() == QEvent::KeyRelease ? KeyEventType::up
              : key.isAutoRepeat()             ? KeyEventType::repeat
                                               : KeyEventType::down,
      .logicalKey = *logical,
      .modifiers = {.control = bool(m & Qt::ControlModifier),
                    .shift = bool(m & Qt::ShiftModifier),
                    .alt = bool(m & Qt::AltModifier),
                    .meta = bool(m & Qt::MetaModifier),
                    .numLock = bool(m & Qt::KeypadModifier)},
      .character = key.text().toStdString(),
      .timeStamp = now,
  };
  // Control characters are not typed text.
  if (!e.character.empty() && static_cast<unsigned char>(e.character[0]) < 0x20) e.character.clear();
  return binding.focusManager().handleKeyEvent(e);
}

}  // namespace

bool dispatchQtInput(QEvent& event, QtInputState& state, const QtInputTargets& targets, Duration now) {
  WidgetsBinding& binding = targets.binding;
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: dispatchMouse(static_cast<QMouseEvent&>(event), state, binding, now); return true;
    case QEvent::Enter: {
      auto& enter = static_cast<QEnterEvent&>(event);
      binding.gestureBinding().handlePointerEvent(pointerFrom(enter, PointerEventType::hover, state, now));
      return true;
    }
    case QEvent::Leave: {
      // A leave event has no position, so the last known one is sent.
      PointerEvent e;
      e.type = PointerEventType::exit;
      e.timeStamp = now;
      e.pointer = state.pointer;
      e.position = state.lastPosition;
      binding.gestureBinding().handlePointerEvent(e);
      return true;
    }
    case QEvent::Wheel: dispatchWheel(static_cast<QWheelEvent&>(event), state, binding, now); return true;
    case QEvent::NativeGesture: return dispatchPinch(static_cast<QNativeGestureEvent&>(event), state, binding, now);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto& key = static_cast<QKeyEvent&>(event);
      // The focus manager comes first; only a press it leaves unhandled is offered as text, and a
      // release never is.
      if (dispatchKey(key, binding, now)) return true;
      return key.type() == QEvent::KeyPress && targets.textInput.handleKeyText(key);
    }
    case QEvent::InputMethod:
      return targets.textInput.handleInputMethodEvent(static_cast<QInputMethodEvent&>(event));
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // Keys released while another window has focus are not reported here and would seem held.
      // Clearing comes before the focus handler, so it sees no stale keys.
      if (event.type() == QEvent::FocusOut) HardwareKeyboard::instance().clearState();
      if (targets.handlers.onWindowFocus) targets.handlers.onWindowFocus(event.type() == QEvent::FocusIn);
      return true;
    default: return false;
  }
}

}  // namespace ui
