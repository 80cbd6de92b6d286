/*
 * Gathers the messages for one box while printing them, so that standard error has them even where
 * no box can be shown.
 */
#include "host/os/linux/refused_names_notice.h"

#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <cstdio>

namespace gui {

void TellRefusedNames(const std::vector<std::string>& messages, QWindow* window) {
  if (messages.empty()) return;
  QStringList lines;
  for (const std::string& message : messages) {
    std::fprintf(stderr, "Folivra: %s\n", message.c_str());
    lines << QString::fromStdString(message);
  }
  std::fflush(stderr);
  // A message box is a widget and needs a QApplication; under a plain QGuiApplication the cast
  // gives null.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), lines.join("\n\n"),
                              QMessageBox::Ok);
  box->setObjectName("refusedNames");
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Asking for the id creates the native window; until then windowHandle() is null and could take
  // no transient parent.
  box->winId();
  if (window && box->windowHandle()) box->windowHandle()->setTransientParent(window);
  // Modeless: the window stays usable at start, the message above it until
  // the user closes it.
  box->setWindowModality(Qt::NonModal);
  box->show();
}

}  // namespace gui
