#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <cstdio>

#include "host/core/program_paths.h"
#include "host/os/linux/quit_signals.h"
#include "ui/embedding/application_library.h"

int main(int argc, char** argv) {
  QGuiApplication qtApplication(argc, argv);
  QGuiApplication::setApplicationName("Folivra");
  gui::quitOnTerminationSignals();

  QWindow window;
  window.setTitle("Folivra");
  window.setGeometry(10, 10, 1280, 720);
  window.show();

  const auto executableFolder = QCoreApplication::applicationDirPath().toStdString();
  ui::ApplicationLibrary application(gui::applicationLibraryPath(executableFolder));
  if (!application.isLoaded()) {
    std::fprintf(stderr, "Folivra: %s\n", application.errorString().c_str());
    return 1;
  }
  if (application.run(nullptr) != 0) return 1;
  return QGuiApplication::exec();
}
