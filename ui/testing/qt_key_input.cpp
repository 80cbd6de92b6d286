/*
 * Plays a test's keystrokes as Qt key events, pumping after the press and again after the release,
 * so the release meets whatever the press changed.
 */
#include "ui/testing/qt_key_input.h"

#include <QtGui/QKeyEvent>

#include "ui/services/text_input.h"
#include "ui/testing/widget_tester.h"

namespace ui {

QtKeyInput::QtKeyInput(WidgetTester& tester) : tester_(tester) { TextInput::setPlatform(&textInput_); }

QtKeyInput::~QtKeyInput() { TextInput::setPlatform(nullptr); }

void QtKeyInput::press(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent event(type, qtKey, modifiers, text);
    dispatchQtInput(event, state_, {tester_.binding(), textInput_, handlers_}, tester_.loop().now());
    tester_.pump();
  }
}

// Case shows only in the text: both 'a' and 'A' send key code 65, with no Shift modifier.
void QtKeyInput::type(const QString& text) {
  // Qt's codes of the printable ASCII keys are those of their upper-case characters.
  for (QChar c : text) press(c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

}  // namespace ui
