#pragma once

#include <Qt>
#include <QtCore/QString>

#include "ui/embedding/qt_input.h"
#include "ui/services/qt_input_method.h"

namespace ui {

class WidgetTester;

// Keys for tests as Qt hands them to the program's window: each press and
// release goes through the embedding's dispatch (the focused element's
// handlers and shortcuts first, then the text input as typed text) at the
// loop's time, then a frame runs. While it lives its text input is the
// toolkit's, as the window's is in the program.
class QtKeyInput {
 public:
  explicit QtKeyInput(WidgetTester& tester);
  ~QtKeyInput();
  QtKeyInput(const QtKeyInput&) = delete;
  QtKeyInput& operator=(const QtKeyInput&) = delete;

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
