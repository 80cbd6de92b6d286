#include "ui/testing/qt_window_input.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>

#include "ui/services/text_input.h"
#include "ui/testing/widget_tester.h"

namespace ui {

namespace {

// The device the events come from. Without one, Qt makes a primary device
// of its own when no QGuiApplication runs, and never frees it. Never freed
// either: its destructor unregisters it from Qt's device list, which may
// already be gone when statics are destroyed at exit.
const QPointingDevice* testMouseDevice() {
  static const QPointingDevice* const device =
      new QPointingDevice("test mouse", 1, QInputDevice::DeviceType::Mouse, QPointingDevice::PointerType::Generic,
                          QInputDevice::Capability::Position, 1, 3);
  return device;
}

}  // namespace

QtWindowInput::QtWindowInput(WidgetTester& tester) : tester_(tester) { TextInput::setPlatform(&textInput_); }

QtWindowInput::~QtWindowInput() { TextInput::setPlatform(nullptr); }

void QtWindowInput::send(QEvent::Type type, Offset at, Qt::MouseButtons held) {
  const QPointF point(at.dx, at.dy);
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, point, point, point, button, held, Qt::NoModifier, testMouseDevice());
  dispatchQtInput(event, state_, {tester_.binding(), textInput_, handlers_}, tester_.loop().now());
  tester_.pump();
}

void QtWindowInput::move(Offset at, Qt::MouseButtons held) { send(QEvent::MouseMove, at, held); }

void QtWindowInput::click(Offset at) {
  move(at);
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void QtWindowInput::doubleClick(Offset at, Duration gap) {
  click(at);
  tester_.pump(gap);
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  send(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void QtWindowInput::drag(Offset from, Offset to, int steps) {
  move(from);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int step = 1; step <= steps; ++step) move(from + (to - from) * (double(step) / steps), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void QtWindowInput::press(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, qtKey, modifiers, text);
    dispatchQtInput(event, state_, {tester_.binding(), textInput_, handlers_}, tester_.loop().now());
    tester_.pump();
  }
}

void QtWindowInput::type(const QString& text) {
  // Qt's codes of the printable ASCII keys are those of their upper-case characters.
  for (QChar c : text) press(c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

}  // namespace ui
