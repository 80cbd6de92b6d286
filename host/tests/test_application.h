#pragma once

#include <QtGui/QGuiApplication>

namespace gui {

// The process's Qt application for one test. Qt keeps the argument count
// by reference, so it lives as long as the application.
template <class Application = QGuiApplication>
struct TestApplication {
  int argc = 1;
  char name[11] = "host_tests";
  char* argv[2] = {name, nullptr};
  Application application{argc, argv};
};

}  // namespace gui
