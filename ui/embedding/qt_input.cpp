#include "ui/embedding/qt_input.h"

#include <QtGui/QFocusEvent>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QNativeGestureEvent>
#include <QtGui/QWheelEvent>

namespace ui {

namespace {

// One wheel notch (an angle of 15 degrees, reported as 120) scrolls this
// many logical pixels, as three lines of text would.
constexpr double kPixelsPerWheelNotch = 48;

std::uint32_t buttonsOf(Qt::MouseButtons buttons) {
  std::uint32_t mask = 0;
  if (buttons & Qt::LeftButton) mask |= kPrimaryButton;
  if (buttons & Qt::RightButton) mask |= kSecondaryButton;
  if (buttons & Qt::MiddleButton) mask |= kMiddleButton;
  if (buttons & Qt::BackButton) mask |= kBackButton;
  if (buttons & Qt::ForwardButton) mask |= kForwardButton;
  return mask;
}

std::uint32_t modifiersOf(Qt::KeyboardModifiers modifiers) {
  std::uint32_t mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= kShiftModifier;
  if (modifiers & Qt::ControlModifier) mask |= kControlModifier;
  if (modifiers & Qt::AltModifier) mask |= kAltModifier;
  if (modifiers & Qt::MetaModifier) mask |= kMetaModifier;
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

PointerData pointerFrom(const QSinglePointEvent& event, PointerChange change, Duration now) {
  PointerData data;
  data.timeStamp = now;
  data.change = change;
  data.kind = kindOf(event);
  data.x = event.position().x();
  data.y = event.position().y();
  data.buttons = buttonsOf(event.buttons());
  data.modifiers = modifiersOf(event.modifiers());
  return data;
}

PointerChange mouseChange(const QMouseEvent& event) {
  const bool anyDown = event.buttons() != Qt::NoButton;
  switch (event.type()) {
    // A second button pressed or released while another is held changes
    // the buttons of a pointer that is already down.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return (event.buttons() & ~event.button()) ? PointerChange::move : PointerChange::down;
    case QEvent::MouseButtonRelease: return anyDown ? PointerChange::move : PointerChange::up;
    default: return anyDown ? PointerChange::move : PointerChange::hover;
  }
}

bool dispatchPointer(PlatformInputHandlers& handlers, const PointerData& data) {
  if (handlers.onPointer) handlers.onPointer(data);
  return true;
}

bool dispatchWheel(const QWheelEvent& wheel, PlatformInputHandlers& handlers, Duration now) {
  PointerData data = pointerFrom(wheel, PointerChange::scroll, now);
  if (!wheel.pixelDelta().isNull()) {
    data.kind = PointerDeviceKind::trackpad;
    data.scrollDeltaX = -wheel.pixelDelta().x();
    data.scrollDeltaY = -wheel.pixelDelta().y();
  } else {
    data.scrollDeltaX = -wheel.angleDelta().x() / 120.0 * kPixelsPerWheelNotch;
    data.scrollDeltaY = -wheel.angleDelta().y() / 120.0 * kPixelsPerWheelNotch;
  }
  // Shift turns a plain wheel sideways, as on every desktop.
  if ((wheel.modifiers() & Qt::ShiftModifier) && data.scrollDeltaX == 0) std::swap(data.scrollDeltaX, data.scrollDeltaY);
  return dispatchPointer(handlers, data);
}

bool dispatchPinch(const QNativeGestureEvent& gesture, PlatformInputHandlers& handlers, Duration now,
                   double& cumulativeScale) {
  PointerData data = pointerFrom(gesture, PointerChange::panZoomUpdate, now);
  data.kind = PointerDeviceKind::trackpad;
  switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture:
      cumulativeScale = 1;
      data.change = PointerChange::panZoomStart;
      break;
    case Qt::ZoomNativeGesture:
      cumulativeScale *= 1 + gesture.value();
      break;
    case Qt::EndNativeGesture:
      data.change = PointerChange::panZoomEnd;
      break;
    default:
      return false;
  }
  data.scale = cumulativeScale;
  return dispatchPointer(handlers, data);
}

bool dispatchKey(const QKeyEvent& key, PlatformInputHandlers& handlers, Duration now) {
  KeyData data;
  data.timeStamp = now;
  data.change = key.type() == QEvent::KeyRelease ? KeyChange::up
                : key.isAutoRepeat()             ? KeyChange::repeat
                                                 : KeyChange::down;
  data.qtKey = key.key();
  data.scanCode = key.nativeScanCode();
  data.modifiers = modifiersOf(key.modifiers());
  data.character = key.text().toStdString();
  return handlers.onKey && handlers.onKey(data);
}

bool dispatchInputMethod(const QInputMethodEvent& event, PlatformInputHandlers& handlers) {
  InputMethodData data;
  data.commit = event.commitString().toStdString();
  data.preedit = event.preeditString().toStdString();
  data.preeditCursor = int(event.preeditString().size());
  for (const auto& attribute : event.attributes()) {
    if (attribute.type == QInputMethodEvent::Cursor) data.preeditCursor = attribute.start;
  }
  data.replaceStart = event.replacementStart();
  data.replaceLength = event.replacementLength();
  if (handlers.onInputMethod) handlers.onInputMethod(data);
  return true;
}

}  // namespace

bool dispatchQtInput(QEvent& event, QtInputState& state, PlatformInputHandlers& handlers, Duration now) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto& mouse = static_cast<QMouseEvent&>(event);
      return dispatchPointer(handlers, pointerFrom(mouse, mouseChange(mouse), now));
    }
    case QEvent::Enter: {
      auto& enter = static_cast<QEnterEvent&>(event);
      return dispatchPointer(handlers, pointerFrom(enter, PointerChange::add, now));
    }
    case QEvent::Leave: {
      PointerData data;
      data.timeStamp = now;
      data.change = PointerChange::remove;
      return dispatchPointer(handlers, data);
    }
    case QEvent::Wheel: return dispatchWheel(static_cast<QWheelEvent&>(event), handlers, now);
    case QEvent::NativeGesture:
      return dispatchPinch(static_cast<QNativeGestureEvent&>(event), handlers, now, state.pinchScale);
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return dispatchKey(static_cast<QKeyEvent&>(event), handlers, now);
    case QEvent::InputMethod: return dispatchInputMethod(static_cast<QInputMethodEvent&>(event), handlers);
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (handlers.onWindowFocus) handlers.onWindowFocus(event.type() == QEvent::FocusIn);
      return true;
    default: return false;
  }
}

}  // namespace ui
