/*
 * Plays a script of steps, one to a line, against a window and reports how far it got. Input steps
 * build Qt events and send them straight to the window, so their handlers have run before the next
 * line is read; menu steps act on the open popup instead. Checking steps compare the cursor, the
 * typing state or the clipboard with what the script expects. The first step that fails ends the
 * run.
 */
#include "host/os/linux/test_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QInputMethodQueryEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <sstream>
#include <stdexcept>

#include "ui/services/clipboard.h"

namespace gui {
namespace {

// The pointer first moves there, as a real one does before it presses: a
// press that came first would find the pointer entering only afterwards,
// and what shows on hover (a tooltip) would show after the click.
void click(QWindow& window, QPointF at) {
  for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Qt takes both the button that changed and the buttons held after the event: a press has left
    // in both, a release has left as the changed one and none held.
    QMouseEvent event(type, at, window.mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  }
}

void movePointer(QWindow& window, QPointF at) {
  // With no button held the move is a hover, not a drag.
  QMouseEvent event(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &event);
}

const char* cursorName(Qt::CursorShape shape) {
  switch (shape) {
    case Qt::ArrowCursor: return "arrow";
    case Qt::IBeamCursor: return "ibeam";
    case Qt::PointingHandCursor: return "hand";
    case Qt::CrossCursor: return "cross";
    case Qt::WaitCursor: return "wait";
    case Qt::SizeHorCursor: return "resizeLeftRight";
    case Qt::SizeVerCursor: return "resizeUpDown";
    case Qt::SizeFDiagCursor: return "resizeUpLeftDownRight";
    case Qt::SizeBDiagCursor: return "resizeUpRightDownLeft";
    case Qt::SizeAllCursor: return "move";
    // Shapes without a name above share this one, so a script cannot tell them apart.
    default: return "other";
  }
}

// Reads names joined by plus signs: "ctrl+shift" sets both flags. An unknown or empty name, as
// after the plus in "ctrl+", makes the whole text invalid.
bool parseModifiers(const std::string& text, Qt::KeyboardModifiers& modifiers) {
  modifiers = Qt::NoModifier;
  if (text == "none") return true;
  for (const QString& name : QString::fromStdString(text).split('+')) {
    if (name == "ctrl") modifiers |= Qt::ControlModifier;
    else if (name == "shift") modifiers |= Qt::ShiftModifier;
    else if (name == "alt") modifiers |= Qt::AltModifier;
    else if (name == "keypad") modifiers |= Qt::KeypadModifier;
    else return false;
  }
  return true;
}

// "key MODS KEY [TEXT [SYMBOL [CODE]]]", after the verb.
bool pressKey(QWindow& window, std::istringstream& words) {
  std::string modifierText, keyText, text, symbolText = "0", codeText = "0";
  Qt::KeyboardModifiers modifiers;
  if (!(words >> modifierText >> keyText) || !parseModifiers(modifierText, modifiers)) return false;
  // A word that is missing leaves its string untouched, so TEXT stays empty and SYMBOL and CODE
  // stay "0".
  words >> text >> symbolText >> codeText;
  try {
    // Base 0 lets the prefix choose the base: "65" and "0x41" are the same key. The three numbers
    // are converted before anything is sent, so one that throws leaves the window without a
    // half-done key press.
    const int key = std::stoi(keyText, nullptr, 0);
    const auto symbol = quint32(std::stoul(symbolText, nullptr, 0));
    const auto code = quint32(std::stoul(codeText, nullptr, 0));
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, modifiers, code, symbol, 0, QString::fromStdString(text));
      QCoreApplication::sendEvent(&window, &event);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// A drag from another program: it enters, moves onto the point and drops.
void dropFile(QWindow& window, QPointF at, const std::string& path) {
  // Can live on the stack, since sendEvent returns only after the window has handled the event.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  // Entering a little up and to the left makes the next event a real movement: a drop at (100, 50)
  // enters at (96, 46).
  QDragEnterEvent enter(at.toPoint() - QPoint(4, 4), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &enter);
  QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&window, &drop);
}

// Compares the whole text, with any mnemonic ampersand in it, and takes the first match; null when
// there is none.
QAction* entry(QMenu& menu, const QString& text) {
  for (QAction* action : menu.actions()) {
    // A separator's text is empty, as a mistyped path's name may be.
    if (!action->isSeparator() && action->text() == text) return action;
  }
  return nullptr;
}

// Follows the path of texts from the open popup menu and triggers its last
// entry, as a click on it does.
bool choose(const QString& path) {
  // Null when no popup is open or the popup is not a menu; the loop is then skipped and the choice
  // fails.
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  const QStringList names = path.split('/');
  // For "Export/Text", the first round finds Export and steps into its submenu, and the second,
  // being the last, triggers Text.
  for (int i = 0; menu && i < names.size(); ++i) {
    QAction* action = entry(*menu, names[i]);
    if (!action || !action->isEnabled()) return false;
    if (i + 1 == names.size()) {
      // A submenu is no command: triggering it would close the menu unanswered.
      if (action->menu()) return false;
      action->trigger();
      return true;
    }
    // Null for an entry without a submenu, which ends the loop with names left over and so fails.
    menu = action->menu();
  }
  return false;
}

}  // namespace

// Returns a log such as "did: move 5 5; did: click 5 5; ". On failure the reason follows the steps
// already done, and later lines are not run. Blank lines are skipped and not logged.
std::string RunTestInput(QWindow& window, const std::string& steps) {
  std::istringstream lines(steps);
  std::string line;
  std::string done;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "click") {
      double x = 0, y = 0;
      if (!(words >> x >> y)) return done + "bad step: " + line;
      click(window, {x, y});
    } else if (verb == "move") {
      double x = 0, y = 0;
      if (!(words >> x >> y)) return done + "bad step: " + line;
      movePointer(window, {x, y});
    } else if (verb == "cursor") {
      std::string wanted;
      words >> wanted;
      const std::string shown = cursorName(window.cursor().shape());
      if (shown != wanted) return done + "cursor is " + shown + ", not " + wanted;
    } else if (verb == "typing") {
      // The receiver writes its answer into the query; left unanswered, the value is invalid and
      // reads as false.
      QInputMethodQueryEvent query(Qt::ImEnabled);
      QCoreApplication::sendEvent(&window, &query);
      if (!query.value(Qt::ImEnabled).toBool()) return done + "no field takes typing";
    } else if (verb == "clipboard") {
      std::string wanted;
      // Takes the rest of the line after the leading blanks, so the expected text may hold spaces
      // but not a line break.
      std::getline(words >> std::ws, wanted);
      const auto text = ui::Clipboard::getText();
      // Does not wait: a result still pending counts as a mismatch.
      if (!text.isCompleted() || text.hasError() || text.value() != wanted) return done + "the clipboard is not " + wanted;
    } else if (verb == "key") {
      if (!pressKey(window, words)) return done + "bad step: " + line;
    } else if (verb == "drop") {
      double x = 0, y = 0;
      std::string path;
      // The path comes last and runs to the end of the line, so it may hold spaces; with no path
      // the step is bad.
      if (!(words >> x >> y) || !std::getline(words >> std::ws, path)) return done + "bad step: " + line;
      dropFile(window, {x, y}, path);
    } else if (verb == "choose") {
      std::string path;
      std::getline(words >> std::ws, path);
      if (!choose(QString::fromStdString(path))) return done + "cannot choose: " + path;
    } else if (!verb.empty()) {
      return done + "bad step: " + line;
    }
    if (!verb.empty()) done += "did: " + line + "; ";
  }
  return done;
}

}  // namespace gui
