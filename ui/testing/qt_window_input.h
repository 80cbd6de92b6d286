#pragma once

#include <Qt>
#include <QtCore/QEvent>
#include <QtCore/QString>

#include "ui/embedding/qt_input.h"
#include "ui/services/qt_input_method.h"

namespace ui {

class WidgetTester;

// Mouse and keys for tests as Qt hands them to the program's window: each
// event goes through the embedding's dispatch at the loop's time (keys to the
// focused element's handlers and shortcuts first, then to the text input as
// typed text), then a frame runs. Positions are in the window's logical
// pixels. While it lives its text input is the toolkit's, as the window's is
// in the program.
class QtWindowInput {
 public:
  explicit QtWindowInput(WidgetTester& tester);
  ~QtWindowInput();
  QtWindowInput(const QtWindowInput&) = delete;
  QtWindowInput& operator=(const QtWindowInput&) = delete;

  // One event of the primary button (a press, a release, a double-click
  // report) with the buttons held after it.
  void send(QEvent::Type type, Offset at, Qt::MouseButtons held);
  void move(Offset at, Qt::MouseButtons held = Qt::NoButton);
  // The pointer moves there, presses and releases.
  void click(Offset at);
  // Two clicks `gap` apart, the second press followed by Qt's report of the
  // double click, as a window gets them.
  void doubleClick(Offset at, Duration gap);
  // Pressed at `from`, moved in `steps` equal steps and released at `to`.
  void drag(Offset from, Offset to, int steps = 8);

  // The key pressed and released, with `text` as what Qt reports it types.
  void press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {});
  // Each character of printable ASCII `text` pressed as its own key.
  void type(const QString& text);

 private:
  WidgetTester& tester_;
  QtInputState state_;
  QtTextInputPlatform textInput_;
  PlatformInputHandlers handlers_;
};

}  // namespace ui
