#include "host/os/linux/test_input.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <sstream>

namespace gui {
namespace {

// The pointer first moves there, as a real one does before it presses: a
// press that came first would find the pointer entering only afterwards,
// and what shows on hover (a tooltip) would show after the click.
void click(QWindow& window, QPointF at) {
  for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, window.mapToGlobal(at), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
  }
}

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
  QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  const QStringList names = path.split('/');
  for (int i = 0; menu && i < names.size(); ++i) {
    QAction* action = entry(*menu, names[i]);
    if (!action || !action->isEnabled()) return false;
    if (i + 1 == names.size()) {
      // A submenu is no command: triggering it would close the menu unanswered.
      if (action->menu()) return false;
      action->trigger();
      return true;
    }
    menu = action->menu();
  }
  return false;
}

}  // namespace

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
