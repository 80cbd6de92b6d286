#pragma once

#include <Qt>
#include <QtCore/QEvent>

#include "ui/embedding/qt_input.h"
#include "ui/services/qt_input_method.h"

namespace ui {

class WidgetTester;

// Mouse input for tests as Qt hands it to the program's window: each event
// goes through the embedding's dispatch at the loop's time, then a frame
// runs. Positions are in the window's logical pixels.
class QtMouseInput {
 public:
  explicit QtMouseInput(WidgetTester& tester) : tester_(tester) {}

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

 private:
  WidgetTester& tester_;
  QtInputState state_;
  QtTextInputPlatform textInput_;
  PlatformInputHandlers handlers_;
};

}  // namespace ui
